// A write past RLIMIT_FSIZE fails with EFBIG and one to a pipe with no reader with EPIPE once
// their signals are ignored.
#include "formats/write_signals.h"

#include <csignal>

namespace ringhunt {

void reportFailedWritesInsteadOfSignals() {
  std::signal(SIGXFSZ, SIG_IGN);
  std::signal(SIGPIPE, SIG_IGN);
}

}  // namespace ringhunt
