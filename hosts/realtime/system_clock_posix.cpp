// The monotonic clock on POSIX: CLOCK_MONOTONIC, and clock_nanosleep to an absolute moment on
// it.
#include "hosts/realtime/system_clock.h"

#include <cerrno>
#include <system_error>

namespace ringhunt {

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

// clock_nanosleep needs no timer of its own.
struct SystemClock::Timer {};
SystemClock::SystemClock() = default;
SystemClock::~SystemClock() = default;

void SystemClock::sleepUntil(std::int64_t deadlineNs) { ringhunt::sleepUntil(deadlineNs); }

// The X server's events reach SDL on a connection of its own, whose wait SDL times well.
bool SystemClock::sleepUntilInput(std::int64_t) { return false; }

}  // namespace ringhunt
