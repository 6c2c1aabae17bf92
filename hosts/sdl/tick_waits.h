// The waits on the tick grid: the monotonic clock, and the two waits of the host seam (an
// empty poll held until the next tick or key-down, and one whole tick) with the pictures
// shown around them where they cannot make a tick late.
#pragma once
#include <time.h>

#include <cstdint>
#include <optional>

#include "hosts/realtime/pacing_stats.h"
#include "hosts/realtime/tick_schedule.h"
#include "platform/keys.h"

namespace ringhunt {

inline constexpr std::int64_t kNsPerMs = 1'000'000;
inline constexpr std::int64_t kNsPerSecond = 1'000'000'000;

// The time of `clock` in nanoseconds, or none when it cannot be read.
std::optional<std::int64_t> readClockNs(clockid_t clock);
// The monotonic clock; throws std::system_error when it cannot be read, since no wait could
// then be timed.
std::int64_t monotonicNs();
// Sleeps until `deadline` on the monotonic clock; a signal ends the sleep early.
void sleepUntil(std::int64_t deadline);
// Seconds since local midnight, or 0 when the time of day cannot be read.
double localSecondsOfDay();

// What a wait needs of the window.
class WaitingWindow {
 public:
  // Shows the screen now.
  virtual void present() = 0;
  // Shows the screen if the window asked for a redraw.
  virtual void presentIfWanted() = 0;
  // Handles every waiting event; true when a key-down went to `keys`. Ends the program
  // when a close was asked for.
  virtual bool pumpEvents(KeySink& keys) = 0;
  // Waits up to `timeoutMs` for one event and handles it; true when it was a key-down.
  virtual bool waitForEvent(int timeoutMs, KeySink& keys) = 0;

 protected:
  ~WaitingWindow() = default;
};

class TickWaits {
 public:
  explicit TickWaits(PacingFigures& figures) : figures_(figures) {}

  // Lays the grid from the clocks of this moment; the count starts at `tickOfDay` when
  // given, else at the local time of day's.
  void start(std::optional<std::uint32_t> tickOfDay = std::nullopt);
  // 0 before start.
  std::uint32_t tickOfDay() const { return schedule_ ? schedule_->tickOfDay() : 0; }

  // Until the next tick boundary (counting it) or the first key-down, whichever is first.
  void holdEmptyPoll(WaitingWindow& window, KeySink& keys);
  // Until the next tick boundary, counting it; true when a key-down arrived meanwhile.
  bool waitOneTick(WaitingWindow& window, KeySink& keys);
  // The host paced a picture of its own from `fromNs` to `toNs` (the death sweep): the
  // ticks it passed over are no stall.
  void hostPaced(std::int64_t fromNs, std::int64_t toNs) { schedule().hostPaced(fromNs, toNs); }

 private:
  TickSchedule& schedule();
  bool waitUntil(std::int64_t deadline, WaitingWindow& window, KeySink& keys, bool endOnKeyDown);
  void countTick(const TickSchedule::Due& due, bool waited);

  PacingFigures& figures_;
  std::optional<TickSchedule> schedule_;
};

}  // namespace ringhunt
