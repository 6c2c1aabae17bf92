// A write to a pipe or socket whose reader went (the X server, a closed standard error) is a
// failed write to handle, not the end of the game.
#include "hosts/sdl/process_signals.h"

#include <csignal>

namespace ringhunt {

void routeProcessSignals() { std::signal(SIGPIPE, SIG_IGN); }

}  // namespace ringhunt
