// A real-time host's pacing figures: how late each tick was noticed (a histogram and its
// percentiles), frames, ticks, ticks lost to stalls and passed in the death sweep, pictures
// shown, the one line they are written as at the end of a run, and the switch that asks
// for it.
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "hosts/realtime/tick_schedule.h"

namespace ringhunt {

// Tick lateness in steps of 10 microseconds up to 20 ms, the rest in the last step.
class LatenessHistogram {
 public:
  void add(std::int64_t ns);
  // The lateness below which `fraction` of the ticks lie, in ms, to the upper end of the
  // step that holds it; 0 with no ticks.
  double percentileMs(double fraction) const;
  double maxMs() const { return static_cast<double>(max_) / 1e6; }
  std::uint64_t total() const { return total_; }

  static constexpr std::int64_t kStepNs = 10'000;
  static constexpr std::int64_t kSteps = 2000;

 private:
  std::array<std::uint64_t, kSteps> counts_{};
  std::uint64_t total_ = 0;
  std::int64_t max_ = 0;
};

struct PacingFigures {
  std::uint64_t frames = 0, ticks = 0, pictures = 0;
  std::uint64_t playTicks = 0;  // the ticks counted within frames
  // Boundaries passed over uncounted: where the host was late (a stall), and where it paced
  // a picture of its own, the death sweep, which the rules draw in no time.
  std::uint64_t stalled = 0, paced = 0;
  std::int64_t playNs = 0;        // the frames' own time, waits included
  std::int64_t presentCpuNs = 0;  // CPU time spent showing pictures
  LatenessHistogram lateness;
};

// Counts the one tick of `due` on `schedule` and in `figures`: the ticks dropped before it,
// stalled or paced, and `lateNs`, how late a wait noticed it (none when it had passed before any
// wait).
void countTick(PacingFigures& figures, TickSchedule& schedule, const TickSchedule::Due& due,
               std::optional<std::int64_t> lateNs);

// The statistics line, newline included, with `cpuSeconds` the process's CPU time.
std::string pacingLine(const PacingFigures& figures, double cpuSeconds);

// Whether RINGHUNT_STATS's value (null when unset) asks for the line: anything but empty,
// 0, false, no and off (in any case).
bool pacingLineWanted(const char* value);

// Writes the line to standard error. A failed write (a closed pipe) is no fault of the game:
// it is ignored.
void writePacingLine(const PacingFigures& figures, double cpuSeconds);

}  // namespace ringhunt
