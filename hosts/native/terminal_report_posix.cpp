// The fatal report's key wait on a POSIX terminal. While the prompt waits with the
// terminal in single-key mode, the signals that end a program from a terminal are taken
// through a signalfd, so the terminal's settings are put back before any of them acts.
#include "hosts/native/terminal_report.h"

#include <poll.h>
#include <sys/signalfd.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "hosts/native/terminal_report_system.h"

namespace ringhunt {
namespace {

bool setTerminal(const termios& settings) {
  for (;;) {
    if (tcsetattr(STDIN_FILENO, TCSANOW, &settings) == 0) return true;
    if (errno != EINTR) return false;
  }
}

// Reads one key, or takes one of `signals`; the signal taken, or 0 for a key or a failure.
int keyOrSignal(int signalFd) {
  pollfd waits[2] = {{STDIN_FILENO, POLLIN, 0}, {signalFd, POLLIN, 0}};
  for (;;) {
    if (poll(waits, signalFd >= 0 ? 2 : 1, -1) < 0) {
      if (errno == EINTR) continue;
      return 0;
    }
    if ((waits[1].revents & POLLIN) != 0) {
      signalfd_siginfo info{};
      if (read(signalFd, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) {
        return static_cast<int>(info.ssi_signo);
      }
    }
    if ((waits[0].revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
      char key;
      [[maybe_unused]] const auto got = read(STDIN_FILENO, &key, 1);
      return 0;
    }
  }
}

// One key in single-key mode without echo. The signals that end a program are held
// meanwhile (the mask before goes to `before`); the one that ended the wait is returned,
// or 0, still held for the caller to act on.
int waitForKeyHoldingSignals(sigset_t& before) {
  sigset_t ending;
  sigemptyset(&ending);
  for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) sigaddset(&ending, signal);
  if (sigprocmask(SIG_BLOCK, &ending, &before) != 0) return 0;
  termios saved{};
  if (tcgetattr(STDIN_FILENO, &saved) != 0) return 0;
  const int signalFd = signalfd(-1, &ending, SFD_CLOEXEC);
  if (signalFd < 0) return 0;
  int signal = 0;
  termios raw = saved;
  raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  // A terminal that cannot be put in single-key mode is not waited on: in line mode the
  // wait would be for a whole line.
  if (setTerminal(raw)) {
    tcflush(STDIN_FILENO, TCIFLUSH);  // keys typed ahead are discarded
    signal = keyOrSignal(signalFd);
    setTerminal(saved);
  }
  close(signalFd);
  return signal;
}

}  // namespace

bool inputAndOutputOnTerminal() { return isatty(STDIN_FILENO) && isatty(STDOUT_FILENO); }

void waitForKey(const std::function<void()>& afterKey) {
  sigset_t before;
  sigprocmask(SIG_SETMASK, nullptr, &before);
  const int signal = waitForKeyHoldingSignals(before);
  afterKey();
  // The signal taken acts as it would have, now that the terminal is itself again.
  if (signal != 0) raise(signal);
  sigprocmask(SIG_SETMASK, &before, nullptr);
}

}  // namespace ringhunt
