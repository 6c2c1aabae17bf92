// What the system may send the window's process besides its window's events: on POSIX a
// broken pipe or a file at its size limit, which are made failed writes as everywhere in the
// programs (formats/write_signals.h); on Windows the console's Ctrl+C, Ctrl+Break and
// closing, which are made SDL's quit, as SDL itself makes SIGINT and SIGTERM elsewhere.
#pragma once

namespace ringhunt {

// Called once, before SDL starts.
void routeProcessSignals();

}  // namespace ringhunt
