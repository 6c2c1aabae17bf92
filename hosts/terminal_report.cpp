// The fatal report and its key prompt on a POSIX terminal.
#include "hosts/terminal_report.h"

#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <thread>

namespace ringhunt {

// Prints a fatal report and, when input and output are both terminals, holds the program until a
// key is pressed.
void writeFatalReport(std::string_view report) {
  std::fwrite(report.data(), 1, report.size(), stdout);
  std::fflush(stdout);
}

void reportFatalOnTerminal(std::string_view report) {
  writeFatalReport(report);
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) return;
  std::fputs("\nHit any key to return to system", stdout);
  std::fflush(stdout);
  // Keys hit during this pause are dropped by the flush below, so they cannot answer the prompt.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  termios saved{};
  if (tcgetattr(STDIN_FILENO, &saved) == 0) {
    termios raw = saved;
    // Without ICANON a single key is enough, no Enter needed; VMIN 1 with VTIME 0 makes read block
    // until it comes.
    raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    tcsetattr(STDIN_FILENO, TCSANOW, &raw);
    tcflush(STDIN_FILENO, TCIFLUSH);  // keys typed ahead are discarded
    char key;
    // End of input or an error ends the wait just as a key does.
    [[maybe_unused]] const auto got = read(STDIN_FILENO, &key, 1);
    tcsetattr(STDIN_FILENO, TCSANOW, &saved);
  }
  std::fputs("\n", stdout);
  std::fflush(stdout);
}

}  // namespace ringhunt
