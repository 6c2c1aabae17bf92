// The waits on the tick grid shared by every real-time host: an empty poll held until the
// next tick or key-down, and one whole tick, with the pictures shown around them where they
// cannot make a tick late; and the death sweep's pace. The host lends its clock and its
// display's events.
#pragma once
#include <cstdint>
#include <optional>

#include "hosts/realtime/pacing_stats.h"
#include "hosts/realtime/tick_schedule.h"
#include "platform/keys.h"

namespace ringhunt {

inline constexpr std::int64_t kNsPerMs = 1'000'000;
inline constexpr std::int64_t kNsPerSecond = 1'000'000'000;

// A real-time host's clock (hosts/realtime/system_clock.h natively, the page's own in the
// browser).
class WaitClock {
 public:
  // Monotonic nanoseconds.
  virtual std::int64_t nowNs() = 0;
  // Sleeps until `deadlineNs` on nowNs's clock; may end early (a signal).
  virtual void sleepUntil(std::int64_t deadlineNs) = 0;
  // Seconds since local midnight (0 <= s < 86400), where the rules clock starts.
  virtual double secondsOfDay() = 0;
  // Sleeps until `deadlineNs` or until input arrives for this thread's windows, whichever
  // comes first, and returns true; returns false at once where this clock cannot see the
  // windows' input, and the display's own event wait serves instead.
  virtual bool sleepUntilInput(std::int64_t /*deadlineNs*/) { return false; }

 protected:
  ~WaitClock() = default;
};

// What a wait needs of the host's display and its events.
class WaitingWindow {
 public:
  // Shows the screen now.
  virtual void present() = 0;
  // Shows the screen if the display asked for a redraw.
  virtual void presentIfWanted() = 0;
  // Handles every waiting event; true when a key-down went to `keys`. Ends the program
  // when a close was asked for.
  virtual bool pumpEvents(KeySink& keys) = 0;
  // Waits up to `timeoutMs` for one event and handles it; true when it was a key-down.
  virtual bool waitForEvent(int timeoutMs, KeySink& keys) = 0;
  // After each of the death sweep's pictures has stood its time: what the display needs
  // meanwhile, handing no key-down over (they wait for the game's next poll). May end the
  // program when a close was asked for.
  virtual void sweepPictureShown() {}

 protected:
  ~WaitingWindow() = default;
};

// What differs between hosts in how a wait meets its boundary.
struct WaitTiming {
  // A picture is shown before a boundary only when at least this long is left; else just
  // after it (the time the host takes to show one).
  std::int64_t presentLeadNs = 0;
  // The last stretch before a boundary is slept on the clock, reading no events: a host
  // whose event wait wakes late (SDL's, in whole milliseconds) needs a few milliseconds.
  std::int64_t preciseStretchNs = 0;
};

class TickWaits {
 public:
  TickWaits(WaitClock& clock, PacingFigures& figures, WaitTiming timing = {})
      : clock_(clock), figures_(figures), timing_(timing) {}

  // Lays the grid from the clock of this moment; the count starts at `tickOfDay` when
  // given, else at the local time of day's.
  void start(std::optional<std::uint32_t> tickOfDay = std::nullopt);
  // The display is up: the boundaries that passed while it opened (a window under Wine takes
  // about three ticks) are no stall of the game's, and the first wait waits for the next.
  // Only before the first tick is counted (TickSchedule::passOverStart).
  void displayOpened();
  // 0 before start.
  std::uint32_t tickOfDay() const { return schedule_ ? schedule_->tickOfDay() : 0; }

  // Until the next tick boundary (counting it) or the first key-down, whichever is first.
  void holdEmptyPoll(WaitingWindow& window, KeySink& keys);
  // Until the next tick boundary, counting it; true when a key-down arrived meanwhile.
  bool waitOneTick(WaitingWindow& window, KeySink& keys);
  // After row `y` of the death sweep (0 to 200): every few rows the picture is shown and
  // held to its moment (sweep_pictures.h), so the sweep takes its second; the ticks that
  // second passes over are the pacing the rules ask for, no stall. The clock does not move.
  void sweepRowDone(WaitingWindow& window, int y);

 private:
  enum class OnKeyDown : std::uint8_t { kEndWait, kWaitOn };

  TickSchedule& schedule();
  bool waitUntil(std::int64_t deadline, WaitingWindow& window, KeySink& keys, OnKeyDown onKey);
  void countTick(const TickSchedule::Due& due, bool waited);
  // Whether a picture can be shown before `due` without making it late.
  bool presentFits(const TickSchedule::Due& due);

  WaitClock& clock_;
  PacingFigures& figures_;
  WaitTiming timing_;
  std::optional<TickSchedule> schedule_;
  std::int64_t sweepStartNs_ = 0;
};

}  // namespace ringhunt
