// The console control handler both programs install, and the one rule it keeps for every
// request to stop.
#include "hosts/native/console_control_windows.h"

#include <windows.h>

#include <atomic>

namespace ringhunt {
namespace {

// The system calls the handler with no context of ours, so what it needs can only be kept
// where both it and the program reach it: process-wide, and atomic, since it runs on a thread
// of the system's.
std::atomic<bool> stopRequested{false};
std::atomic<ConsoleStopRequested> whomToTell{nullptr};

// The system gives a closing console's process 5 s before it ends it; the program's own end,
// which ends this thread with it, comes well within that.
constexpr DWORD kEndingHoldMs = 4000;

BOOL WINAPI onConsoleControl(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
      break;
    default:
      return FALSE;
  }
  stopRequested.store(true);
  if (const ConsoleStopRequested tell = whomToTell.load()) tell();
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) Sleep(kEndingHoldMs);
  return TRUE;
}

}  // namespace

void takeConsoleStops(ConsoleStopRequested requested) {
  whomToTell.store(requested);
  SetConsoleCtrlHandler(onConsoleControl, TRUE);
}

bool consoleStopRequested() { return stopRequested.load(); }

}  // namespace ringhunt
