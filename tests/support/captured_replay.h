// The replay tool run in the test's own process with its three streams captured, and the
// temporary stream that captures each.
#pragma once
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "app/replay.h"

namespace ringhunt::testing {

// A temporary file as a stream, read back whole once the run has written it.
class CapturedStream {
 public:
  // Empty, for a run to write.
  CapturedStream();
  // Holding `input` from its start, for a run to read.
  explicit CapturedStream(std::string_view input);
  CapturedStream(const CapturedStream&) = delete;
  CapturedStream& operator=(const CapturedStream&) = delete;
  ~CapturedStream();

  std::FILE* get() const { return file_; }
  // Everything in the stream, from its start.
  std::string text() const;

 private:
  std::FILE* file_;
};

struct ReplayRun {
  int status;
  std::string out, err;
  std::vector<std::string> lines() const;  // `out`, line by line without the line feeds
};

// ringhunt-replay with `args`, its standard input holding `input`.
// `signals`, when given, stands for the process's stop signals during the run.
ReplayRun runReplayCaptured(const std::vector<std::string>& args, std::string_view input = "",
                            StopSignals* signals = nullptr);

}  // namespace ringhunt::testing
