// The fatal report's key prompt on a real terminal (a pseudo-terminal): a key ends it, and
// each signal that ends a program from a terminal ends it too, with the terminal's settings
// put back and the signal's own status.
#include "hosts/native/terminal_report.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <string>

namespace ringhunt {
namespace {

// The prompt in a child on a new terminal, read up to the prompt.
class Prompt {
 public:
  Prompt() {
    child_ = forkpty(&master_, nullptr, nullptr, nullptr);
    if (child_ == 0) {
      // A test run may have these ignored; a player's terminal leaves them at the default.
      for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) std::signal(signal, SIG_DFL);
      reportFatalOnTerminal("the report");
      std::_Exit(0);
    }
    slave_ = open(ptsname(master_), O_RDWR | O_NOCTTY);
  }
  ~Prompt() {
    if (slave_ >= 0) close(slave_);
    if (master_ >= 0) close(master_);
  }
  bool started() const { return child_ > 0 && slave_ >= 0; }

  // Reads the child's output until `text` appears.
  bool readUntil(const std::string& text) {
    char buffer[256];
    while (output_.find(text) == std::string::npos) {
      const ssize_t got = read(master_, buffer, sizeof buffer);
      if (got <= 0) return false;
      output_.append(buffer, static_cast<std::size_t>(got));
    }
    return true;
  }
  // Until the prompt has put the terminal in single-key mode.
  bool waitForSingleKeyMode() {
    for (int i = 0; i < 500; ++i) {
      if ((localModes() & ICANON) == 0) return true;
      usleep(10'000);
    }
    return false;
  }
  tcflag_t localModes() const {
    termios settings{};
    tcgetattr(slave_, &settings);
    return settings.c_lflag;
  }
  void type(char key) { ASSERT_EQ(write(master_, &key, 1), 1); }
  int wait() {
    int status = 0;
    waitpid(child_, &status, 0);
    return status;
  }
  pid_t child() const { return child_; }

 private:
  pid_t child_ = -1;
  int master_ = -1;
  int slave_ = -1;
  std::string output_;
};

TEST(TerminalReport, AKeyEndsThePromptAndTheTerminalIsItselfAgain) {
  Prompt prompt;
  ASSERT_TRUE(prompt.started());
  ASSERT_TRUE(prompt.readUntil("the report\r\nHit any key to return to system"));
  const tcflag_t before = prompt.localModes();
  ASSERT_TRUE(prompt.waitForSingleKeyMode());
  prompt.type('x');
  const int status = prompt.wait();
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(prompt.localModes() & (ICANON | ECHO), before & (ICANON | ECHO));
}

TEST(TerminalReport, ASignalDuringThePromptLeavesTheTerminalAsItWas) {
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
    Prompt prompt;
    ASSERT_TRUE(prompt.started());
    ASSERT_TRUE(prompt.readUntil("Hit any key"));
    ASSERT_TRUE(prompt.waitForSingleKeyMode()) << signal;
    kill(prompt.child(), signal);
    const int status = prompt.wait();
    ASSERT_TRUE(WIFSIGNALED(status)) << signal;
    EXPECT_EQ(WTERMSIG(status), signal);
    EXPECT_EQ(prompt.localModes() & (ICANON | ECHO), tcflag_t{ICANON | ECHO}) << signal;
  }
}

}  // namespace
}  // namespace ringhunt
