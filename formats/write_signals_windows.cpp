// Windows has no signal for a failed write: a full disk or a closed pipe is an error return
// already.
#include "formats/write_signals.h"

namespace ringhunt {

void reportFailedWritesInsteadOfSignals() {}

}  // namespace ringhunt
