// The replay's stop signals on Windows: Ctrl+C, Ctrl+Break and the console's closing are
// taken by a console control handler and seen between ticks as SIGINT, so the run stops
// with its trace whole and ends as a SIGINT ends it elsewhere.
#include <windows.h>

#include <atomic>
#include <csignal>
#include <cstdlib>

#include "app/replay.h"

namespace ringhunt {
namespace {

// The system calls the handler with no context of ours, so what it saw can only be kept
// where both it and the run can reach it: this one process-wide flag.
std::atomic<int> stopAsked{0};
std::atomic<bool> runEnded{false};

BOOL WINAPI onConsoleControl(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
      stopAsked.store(SIGINT);
      return TRUE;
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
      // The process ends when this returns: wait (within the system's few seconds) for the
      // run to stop and close its outputs.
      stopAsked.store(SIGINT);
      for (int waited = 0; waited < 400 && !runEnded.load(); ++waited) Sleep(10);
      return TRUE;
    default:
      return FALSE;
  }
}

}  // namespace

void StopSignalWatch::runStarting() { SetConsoleCtrlHandler(onConsoleControl, TRUE); }

int StopSignalWatch::pending() { return stopAsked.load(); }

void StopSignalWatch::endBySignal(int signal) {
  runEnded.store(true);
  std::fflush(nullptr);
  std::_Exit(statusOfSignal(signal));
}

}  // namespace ringhunt
