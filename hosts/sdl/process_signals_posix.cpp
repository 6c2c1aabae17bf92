// A write to a pipe or socket whose reader went (the X server, a closed standard error) is a
// failed write to handle, not the end of the game: the same rule as for every write of the
// program's, so that a host started by another program than ours keeps it too.
#include "hosts/sdl/process_signals.h"

#include "formats/write_signals.h"

namespace ringhunt {

void routeProcessSignals() { reportFailedWritesInsteadOfSignals(); }

}  // namespace ringhunt
