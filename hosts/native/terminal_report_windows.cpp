// The fatal report's key wait in a Windows console: there is one only when standard input and
// output are both the console. While it waits, Ctrl+C is read as a key like any other, and the
// console's mode is put back after.
#include "hosts/native/terminal_report.h"

#include <windows.h>

#include "hosts/native/terminal_report_system.h"

namespace ringhunt {
namespace {

bool isConsole(DWORD which) {
  DWORD mode = 0;
  return GetConsoleMode(GetStdHandle(which), &mode) != 0;
}

void waitForConsoleKey() {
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

bool inputAndOutputOnTerminal() {
  return isConsole(STD_INPUT_HANDLE) && isConsole(STD_OUTPUT_HANDLE);
}

void waitForKey(const std::function<void()>& afterKey) {
  waitForConsoleKey();
  afterKey();
}

}  // namespace ringhunt
