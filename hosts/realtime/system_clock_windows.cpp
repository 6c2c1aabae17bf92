// The system's clocks on Windows: the performance counter and a sleep on a high-resolution
// waitable timer, alone or with the thread's message queue, for the monotonic clock, the
// precise system time with localtime_s for the local time, GetProcessTimes and
// GetThreadTimes for the CPU time, TerminateProcess for the last-resort exit.
#include "hosts/realtime/system_clock.h"

#include <windows.h>

#include "hosts/realtime/waitable_timer_clock.h"

namespace ringhunt {

std::int64_t monotonicNs() { return WaitableTimerClock::nowNs(); }

// A timer of its own for each sleep of the free function: its callers sleep seldom.
void sleepUntil(std::int64_t deadline) {
  WaitableTimerClock clock;
  clock.sleepUntil(deadline);
}

namespace {

// A FILETIME counts 100 ns units; as a moment, since the start of 1601 (UTC).
constexpr std::int64_t kNsPerFileTimeUnit = 100;
constexpr std::int64_t kFileTimeUnitsPerSecond = 10'000'000;
constexpr std::int64_t kUnixEpochInFileTimeUnits = 116'444'736'000'000'000;

std::int64_t fileTimeUnits(const FILETIME& time) {
  ULARGE_INTEGER units{};
  units.LowPart = time.dwLowDateTime;
  units.HighPart = time.dwHighDateTime;
  return static_cast<std::int64_t>(units.QuadPart);
}

}  // namespace

std::optional<LocalTime> localTimeNow() {
  FILETIME now{};
  GetSystemTimePreciseAsFileTime(&now);
  const std::int64_t sinceEpoch = fileTimeUnits(now) - kUnixEpochInFileTimeUnits;
  if (sinceEpoch < 0) return std::nullopt;
  const std::time_t seconds = static_cast<std::time_t>(sinceEpoch / kFileTimeUnitsPerSecond);
  LocalTime local;
  if (localtime_s(&local.calendar, &seconds) != 0) return std::nullopt;
  local.nsIntoSecond = sinceEpoch % kFileTimeUnitsPerSecond * kNsPerFileTimeUnit;
  return local;
}

std::optional<std::tm> localCalendar(std::int64_t secondsSinceEpoch) {
  const std::time_t seconds = static_cast<std::time_t>(secondsSinceEpoch);
  std::tm calendar{};
  if (localtime_s(&calendar, &seconds) != 0) return std::nullopt;
  return calendar;
}

std::optional<std::int64_t> processCpuNs() {
  FILETIME created{}, exited{}, kernel{}, user{};
  if (GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user) == 0) {
    return std::nullopt;
  }
  return (fileTimeUnits(kernel) + fileTimeUnits(user)) * kNsPerFileTimeUnit;
}

std::optional<std::int64_t> threadCpuNs() {
  FILETIME created{}, exited{}, kernel{}, user{};
  if (GetThreadTimes(GetCurrentThread(), &created, &exited, &kernel, &user) == 0) {
    return std::nullopt;
  }
  return (fileTimeUnits(kernel) + fileTimeUnits(user)) * kNsPerFileTimeUnit;
}

void exitWithoutCleanup(int status) {
  // Terminating itself does not return; ExitProcess only keeps the promise of never returning
  // should the system refuse.
  TerminateProcess(GetCurrentProcess(), static_cast<UINT>(status));
  ExitProcess(static_cast<UINT>(status));
}

// The clock's sleeps, several a tick, share one timer: each making and closing of one is a
// round trip to the system (under Wine, to its server).
struct SystemClock::Timer {
  WaitableTimerClock clock;
};
SystemClock::SystemClock() : timer_(std::make_unique<Timer>()) {}
SystemClock::~SystemClock() = default;

void SystemClock::sleepUntil(std::int64_t deadlineNs) { timer_->clock.sleepUntil(deadlineNs); }

bool SystemClock::sleepUntilInput(std::int64_t deadlineNs) {
  timer_->clock.sleepUntilInput(deadlineNs);
  return true;
}

}  // namespace ringhunt
