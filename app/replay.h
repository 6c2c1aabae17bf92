// The replay tool as a function: command line, script, virtual-time run, trace, screen PNG
// and exit status, so tests and the fuzzer drive it without starting a process.
#pragma once
#include <cstdio>
#include <string>
#include <vector>

namespace ringhunt {

// Asked during the run whether a signal wants it stopped. The program watches SIGINT and
// SIGTERM (StopSignalWatch below); tests stand in for it.
class StopSignals {
 public:
  virtual ~StopSignals() = default;
  // Just before the run starts: the script has been read and the outputs opened.
  virtual void runStarting() {}
  // The number of a signal that asks the run to stop, or 0.
  virtual int pending() = 0;
};

// Blocks SIGINT and SIGTERM for the run and sees them arrive by sigpending, so that the
// run stops between two ticks with its trace whole. Ending the process by the signal, after
// the outputs are closed, is endBySignal's.
class StopSignalWatch final : public StopSignals {
 public:
  void runStarting() override;
  int pending() override;
  // Ends the process by `signal` with its default action, as if it had not been blocked.
  [[noreturn]] static void endBySignal(int signal);
};

struct ReplayStreams {
  std::FILE* in = stdin;    // the script when SCRIPT is "-"
  std::FILE* out = stdout;  // an output named "-" (the trace by default)
  std::FILE* err = stderr;  // one line per failure
  StopSignals* signals = nullptr;
};

// Runs ringhunt-replay with `args` (without the program name). Returns the exit status: 0 on
// an end or the tick limit, 2 on a usage error or a bad script, 1 when an output cannot be
// opened or written or memory runs out, and 128 + its number when a signal stopped the run.
int runReplay(const std::vector<std::string>& args, const ReplayStreams& streams = {});

// The exit status of a run that a signal stopped.
constexpr int statusOfSignal(int signal) { return 128 + signal; }

}  // namespace ringhunt
