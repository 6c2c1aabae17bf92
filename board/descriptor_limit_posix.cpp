// The limit on open descriptors through getrlimit and setrlimit.
#include "board/descriptor_limit.h"

#include <sys/resource.h>

namespace ringhunt {

void raiseDescriptorLimit() {
  rlimit limit{};
  if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
    limit.rlim_cur = limit.rlim_max;
    setrlimit(RLIMIT_NOFILE, &limit);
  }
}

}  // namespace ringhunt
