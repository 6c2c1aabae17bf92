// The replay tool as a function: command line, script, virtual-time run, trace, screen PNG
// and exit status, so tests and the fuzzer drive it without starting a process.
#pragma once
#include <cstdio>
#include <string>
#include <vector>

namespace ringhunt {

struct ReplayStreams {
  std::FILE* in = stdin;    // the script when SCRIPT is "-"
  std::FILE* out = stdout;  // the trace when --trace is "-" or absent
  std::FILE* err = stderr;  // one line per failure
};

// Runs ringhunt-replay with `args` (without the program name). Returns the exit status: 0 on
// an end or the tick limit, 2 on a usage error or a bad script, 1 when an output file
// cannot be written.
int runReplay(const std::vector<std::string>& args, const ReplayStreams& streams = {});

}  // namespace ringhunt
