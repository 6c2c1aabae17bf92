// The system's clocks for a native real-time host: monotonic time, sleeping on it, the local
// time of day and CPU time. One header; what both systems read alike in system_clock.cpp, the
// monotonic clock and its sleep in system_clock_posix.cpp and system_clock_windows.cpp.
#pragma once
#include <time.h>

#include <cstdint>
#include <memory>
#include <optional>

#include "hosts/realtime/tick_waits.h"

namespace ringhunt {

// The time of `clock` in nanoseconds, or none when it cannot be read.
std::optional<std::int64_t> readClockNs(clockid_t clock);
// The monotonic clock; throws std::system_error when it cannot be read, since no wait could
// then be timed.
std::int64_t monotonicNs();
// Sleeps until `deadline` on the monotonic clock; a signal ends the sleep early.
void sleepUntil(std::int64_t deadline);
// Seconds since local midnight, or 0 when the time of day cannot be read.
double localSecondsOfDay();

// The waits' clock over the functions above. On Windows its sleeps are on one
// high-resolution waitable timer, made with the clock, and sleepUntilInput waits on it and
// the thread's message queue together; elsewhere the display's event wait serves (false).
class SystemClock final : public WaitClock {
 public:
  SystemClock();
  ~SystemClock();
  SystemClock(const SystemClock&) = delete;
  SystemClock& operator=(const SystemClock&) = delete;

  std::int64_t nowNs() override { return monotonicNs(); }
  void sleepUntil(std::int64_t deadlineNs) override;
  bool sleepUntilInput(std::int64_t deadlineNs) override;
  double secondsOfDay() override { return localSecondsOfDay(); }

 private:
  struct Timer;  // the system's own, or nothing
  std::unique_ptr<Timer> timer_;
};

}  // namespace ringhunt
