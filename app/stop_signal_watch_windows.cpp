// The replay's stop signals on Windows: the console's requests to stop (Ctrl+C, Ctrl+Break,
// its closing) are seen between ticks as SIGINT, so the run stops with its trace whole and
// ends as a SIGINT ends it elsewhere.
#include <csignal>
#include <cstdio>
#include <cstdlib>

#include "app/replay.h"
#include "hosts/native/console_control_windows.h"

namespace ringhunt {

void StopSignalWatch::runStarting() { takeConsoleStops(); }

int StopSignalWatch::pending() { return consoleStopRequested() ? SIGINT : 0; }

void StopSignalWatch::endBySignal(int signal) {
  std::fflush(nullptr);
  std::_Exit(statusOfSignal(signal));
}

}  // namespace ringhunt
