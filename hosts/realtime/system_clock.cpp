// What the real-time host makes of the system's clocks alike on every system: the time of day
// in seconds from the local time.
#include "hosts/realtime/system_clock.h"

namespace ringhunt {

double localSecondsOfDay() {
  const std::optional<LocalTime> now = localTimeNow();
  if (!now) return 0;
  const std::tm& local = now->calendar;
  return local.tm_hour * 3600.0 + local.tm_min * 60.0 + local.tm_sec +
         static_cast<double>(now->nsIntoSecond) / 1e9;
}

}  // namespace ringhunt
