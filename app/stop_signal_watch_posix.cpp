// The replay's stop signals on POSIX: SIGINT and SIGTERM blocked for the run and seen by
// sigpending between ticks, then let through to end the process once the outputs are closed.
#include <signal.h>

#include <csignal>
#include <cstdlib>

#include "app/replay.h"

namespace ringhunt {

void StopSignalWatch::runStarting() {
  sigset_t stopping;
  sigemptyset(&stopping);
  for (const int signal : {SIGINT, SIGTERM}) {
    // A signal ignored by whoever started us (a background job's SIGINT, nohup) stays so.
    struct sigaction action {};
    if (sigaction(signal, nullptr, &action) == 0 && action.sa_handler == SIG_IGN) continue;
    sigaddset(&stopping, signal);
  }
  sigprocmask(SIG_BLOCK, &stopping, nullptr);
}

int StopSignalWatch::pending() {
  sigset_t waiting, blocked;
  if (sigpending(&waiting) != 0 || sigprocmask(SIG_BLOCK, nullptr, &blocked) != 0) return 0;
  for (const int signal : {SIGINT, SIGTERM}) {
    if (sigismember(&blocked, signal) == 1 && sigismember(&waiting, signal) == 1) return signal;
  }
  return 0;
}

void StopSignalWatch::endBySignal(int signal) {
  std::signal(signal, SIG_DFL);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signal);
  std::raise(signal);  // stays pending while blocked, arrives as soon as it is let through
  sigprocmask(SIG_UNBLOCK, &only, nullptr);
  std::_Exit(statusOfSignal(signal));
}

}  // namespace ringhunt
