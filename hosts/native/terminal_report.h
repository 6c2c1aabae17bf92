// The fatal error report as hosts that run from a terminal show it: the report on standard
// output, then, only when standard input and output are both a terminal, "Hit any key to
// return to system" and a wait for one key.
#pragma once
#include <string_view>

namespace ringhunt {

// The report on standard output, flushed; no prompt.
void writeFatalReport(std::string_view report);

// writeFatalReport, then the prompt and one key when on a terminal. The terminal's settings
// are put back before it returns.
void reportFatalOnTerminal(std::string_view report);

}  // namespace ringhunt
