// The system's clocks for a native real-time host: monotonic time, sleeping on it, the local
// time of day and CPU time. One header; what both systems read alike in system_clock.cpp, the
// monotonic clock and its sleep in system_clock_posix.cpp and system_clock_windows.cpp.
#pragma once
#include <time.h>

#include <cstdint>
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
// WaitClock::sleepUntilInput on the monotonic clock: Windows waits on its message queue and a
// high-resolution timer together; elsewhere the display's event wait serves (false).
bool sleepUntilInput(std::int64_t deadline);
// Seconds since local midnight, or 0 when the time of day cannot be read.
double localSecondsOfDay();

// The waits' clock over the functions above.
class SystemClock final : public WaitClock {
 public:
  std::int64_t nowNs() override { return monotonicNs(); }
  void sleepUntil(std::int64_t deadlineNs) override { ringhunt::sleepUntil(deadlineNs); }
  bool sleepUntilInput(std::int64_t deadlineNs) override {
    return ringhunt::sleepUntilInput(deadlineNs);
  }
  double secondsOfDay() override { return localSecondsOfDay(); }
};

}  // namespace ringhunt
