// The system's clocks on POSIX: clock_gettime, clock_nanosleep and localtime_r.
#include <cerrno>
#include <system_error>

#include "hosts/realtime/system_clock.h"

namespace ringhunt {

std::optional<std::int64_t> readClockNs(clockid_t clock) {
  timespec ts{};
  if (clock_gettime(clock, &ts) != 0) return std::nullopt;
  return std::int64_t{ts.tv_sec} * kNsPerSecond + ts.tv_nsec;
}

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

double localSecondsOfDay() {
  timespec ts{};
  if (clock_gettime(CLOCK_REALTIME, &ts) != 0) return 0;
  tm local{};
  if (localtime_r(&ts.tv_sec, &local) == nullptr) return 0;
  return local.tm_hour * 3600.0 + local.tm_min * 60.0 + local.tm_sec +
         static_cast<double>(ts.tv_nsec) / 1e9;
}

}  // namespace ringhunt
