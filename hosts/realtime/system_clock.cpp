// The system's clocks that both systems read the same way: clock_gettime for a clock's time
// (the C library of the Windows build has it too) and the local time of day.
#include "hosts/realtime/system_clock.h"

#include <time.h>

namespace ringhunt {

std::optional<std::int64_t> readClockNs(clockid_t clock) {
  timespec ts{};
  if (clock_gettime(clock, &ts) != 0) return std::nullopt;
  return std::int64_t{ts.tv_sec} * kNsPerSecond + ts.tv_nsec;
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
