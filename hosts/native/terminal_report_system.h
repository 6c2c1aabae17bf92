// The system's side of the fatal report's prompt, one source a system
// (terminal_report_posix.cpp, terminal_report_windows.cpp): whether standard input and output
// are a terminal, and the wait for one key with the terminal's settings put back after.
#pragma once
#include <functional>

namespace ringhunt {

bool inputAndOutputOnTerminal();

// Waits for one key, typed-ahead keys discarded, then calls `afterKey` once the terminal's
// settings are back and before anything that ended the wait (a signal) acts.
void waitForKey(const std::function<void()>& afterKey);

}  // namespace ringhunt
