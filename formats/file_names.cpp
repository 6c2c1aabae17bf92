// The time-stamped names; see file_names.h.
#include "formats/file_names.h"

#include <cstdio>

namespace ringhunt {

// tm_year counts from 1900 and tm_mon from 0, so fields 124, 0 and 5 at 09:07:03, with attempt 2
// and ".png", give ringhunt-20240105-090703-2.png.
std::string timeStampedName(const tm& local, std::string_view ending, int attempt) {
  char stamp[64];
  std::snprintf(stamp, sizeof stamp, "ringhunt-%04d%02d%02d-%02d%02d%02d", local.tm_year + 1900,
                local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
  std::string name = stamp;
  if (attempt > 1) name += "-" + std::to_string(attempt);
  name += ending;
  return name;
}

}  // namespace ringhunt
