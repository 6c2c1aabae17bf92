// The fatal report and its key prompt in a Windows console: the prompt is shown and a key
// waited for only when standard input and output are both the console. While it waits,
// Ctrl+C is read as a key like any other, and the console's mode is put back after.
#include "hosts/native/terminal_report.h"

#include <windows.h>

#include <chrono>
#include <cstdio>
#include <thread>

namespace ringhunt {
namespace {

bool isConsole(DWORD which) {
  DWORD mode = 0;
  return GetConsoleMode(GetStdHandle(which), &mode) != 0;
}

void waitForKey() {
  HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
  DWORD saved = 0;
  if (GetConsoleMode(input, &saved) == 0) return;
  SetConsoleMode(input, saved & ~static_cast<DWORD>(ENABLE_PROCESSED_INPUT | ENABLE_LINE_INPUT |
                                                    ENABLE_ECHO_INPUT));
  FlushConsoleInputBuffer(input);  // keys typed ahead are discarded
  for (;;) {
    INPUT_RECORD record{};
    DWORD read = 0;
    if (ReadConsoleInputW(input, &record, 1, &read) == 0 || read == 0) break;
    if (record.EventType == KEY_EVENT && record.Event.KeyEvent.bKeyDown) break;
  }
  SetConsoleMode(input, saved);
}

}  // namespace

void writeFatalReport(std::string_view report) {
  std::fwrite(report.data(), 1, report.size(), stdout);
  std::fflush(stdout);
}

void reportFatalOnTerminal(std::string_view report) {
  writeFatalReport(report);
  if (!isConsole(STD_INPUT_HANDLE) || !isConsole(STD_OUTPUT_HANDLE)) return;
  std::fputs("\nHit any key to return to system", stdout);
  std::fflush(stdout);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  waitForKey();
  std::fputs("\n", stdout);
  std::fflush(stdout);
}

}  // namespace ringhunt
