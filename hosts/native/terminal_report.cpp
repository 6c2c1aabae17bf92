// The fatal report and its key prompt, the same on every system: the report, then the prompt
// and a wait for one key when standard input and output are both a terminal. How a terminal is
// told and the key waited for are terminal_report_system.h's.
#include "hosts/native/terminal_report.h"

#include <chrono>
#include <cstdio>
#include <thread>

#include "hosts/native/terminal_report_system.h"

namespace ringhunt {

void writeFatalReport(std::string_view report) {
  std::fwrite(report.data(), 1, report.size(), stdout);
  std::fflush(stdout);
}

void reportFatalOnTerminal(std::string_view report) {
  writeFatalReport(report);
  if (!inputAndOutputOnTerminal()) return;
  std::fputs("\nHit any key to return to system", stdout);
  std::fflush(stdout);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  waitForKey([] {
    std::fputs("\n", stdout);
    std::fflush(stdout);
  });
}

}  // namespace ringhunt
