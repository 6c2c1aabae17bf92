// The system's clocks on POSIX: CLOCK_MONOTONIC with clock_nanosleep to an absolute moment on
// it, CLOCK_REALTIME with localtime_r, the process's and the thread's CPU-time clocks, and
// _exit.
#include "hosts/realtime/system_clock.h"

#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace ringhunt {
namespace {

std::optional<std::int64_t> readClockNs(clockid_t clock) {
  timespec ts{};
  if (clock_gettime(clock, &ts) != 0) return std::nullopt;
  return std::int64_t{ts.tv_sec} * kNsPerSecond + ts.tv_nsec;
}

}  // namespace

std::int64_t monotonicNs() {
  const std::optional<std::int64_t> now = readClockNs(CLOCK_MONOTONIC);
  if (!now) throw std::system_error(errno, std::generic_category(), "the monotonic clock");
  return *now;
}

void sleepUntil(std::int64_t deadline) {
  timespec ts{};
  ts.tv_sec = static_cast<time_t>(deadline / kNsPerSecond);
  ts.tv_nsec = static_cast<long>(deadline % kNsPerSecond);
  clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr);
}

std::optional<LocalTime> localTimeNow() {
  timespec ts{};
  if (clock_gettime(CLOCK_REALTIME, &ts) != 0) return std::nullopt;
  LocalTime now;
  if (localtime_r(&ts.tv_sec, &now.calendar) == nullptr) return std::nullopt;
  now.nsIntoSecond = ts.tv_nsec;
  return now;
}

std::optional<std::tm> localCalendar(std::int64_t secondsSinceEpoch) {
  const time_t seconds = static_cast<time_t>(secondsSinceEpoch);
  std::tm calendar{};
  if (localtime_r(&seconds, &calendar) == nullptr) return std::nullopt;
  return calendar;
}

std::optional<std::int64_t> processCpuNs() { return readClockNs(CLOCK_PROCESS_CPUTIME_ID); }

std::optional<std::int64_t> threadCpuNs() { return readClockNs(CLOCK_THREAD_CPUTIME_ID); }

void exitWithoutCleanup(int status) { _exit(status); }

// clock_nanosleep needs no timer of its own.
struct SystemClock::Timer {};
SystemClock::SystemClock() = default;
SystemClock::~SystemClock() = default;

void SystemClock::sleepUntil(std::int64_t deadlineNs) { ringhunt::sleepUntil(deadlineNs); }

// The X server's events reach SDL on a connection of its own, whose wait SDL times well.
bool SystemClock::sleepUntilInput(std::int64_t) { return false; }

}  // namespace ringhunt
