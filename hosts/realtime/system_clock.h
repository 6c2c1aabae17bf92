// The system's clocks for a native real-time host: monotonic time and sleeping on it, the
// local date and time, the CPU time used, and the process's last-resort exit. One header in
// standard types; each system's calls in system_clock_posix.cpp and system_clock_windows.cpp,
// what is made of them alike in system_clock.cpp.
#pragma once
#include <cstdint>
#include <ctime>
#include <memory>
#include <optional>

#include "hosts/realtime/tick_waits.h"

namespace ringhunt {

// The monotonic clock; throws std::system_error when it cannot be read, since no wait could
// then be timed.
std::int64_t monotonicNs();
// Sleeps until `deadline` on the monotonic clock; a signal ends the sleep early.
void sleepUntil(std::int64_t deadline);

// A moment in local time: its date and time to the second, and the nanoseconds past it.
struct LocalTime {
  std::tm calendar{};
  std::int64_t nsIntoSecond = 0;
};
// Now in local time, or none when the system cannot tell it.
std::optional<LocalTime> localTimeNow();
// The local date and time of a moment given in seconds since 1970 UTC, or none when the
// system cannot tell it.
std::optional<std::tm> localCalendar(std::int64_t secondsSinceEpoch);
// Seconds since local midnight, or 0 when the time of day cannot be read.
double localSecondsOfDay();

// The CPU time, user and system, used so far by the whole process and by the calling thread,
// in nanoseconds; none when it cannot be read.
std::optional<std::int64_t> processCpuNs();
std::optional<std::int64_t> threadCpuNs();

// Ends the process at once with `status`: no destructor, no exit handler and no flush of a
// buffered stream runs, for when the program's own end can no longer be trusted to finish.
[[noreturn]] void exitWithoutCleanup(int status);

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
