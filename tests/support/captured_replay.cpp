// Streams on temporary files, which the system removes once they are closed.
#include "support/captured_replay.h"

#include <sstream>
#include <stdexcept>

#include "app/replay.h"

namespace ringhunt::testing {

CapturedStream::CapturedStream() : file_(std::tmpfile()) {
  if (file_ == nullptr) throw std::runtime_error("no temporary file for a captured stream");
}

// Delegating means the file is already open and checked before the write. The rewind puts the
// position back on the first byte; without it a reader would start at the end and find nothing.
CapturedStream::CapturedStream(std::string_view input) : CapturedStream() {
  std::fwrite(input.data(), 1, input.size(), file_);
  std::rewind(file_);
}

CapturedStream::~CapturedStream() { std::fclose(file_); }

// Although const, this moves the shared file position: it flushes pending writes, reads from the
// start and leaves the stream at its end.
std::string CapturedStream::text() const {
  std::fflush(file_);
  std::rewind(file_);
  std::string text;
  char buffer[65536];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, file_)) > 0;) {
    text.append(buffer, n);
  }
  return text;
}

std::vector<std::string> ReplayRun::lines() const {
  std::vector<std::string> result;
  std::istringstream stream(out);
  for (std::string line; std::getline(stream, line);) result.push_back(line);
  return result;
}

ReplayRun runReplayCaptured(const std::vector<std::string>& args, std::string_view input,
                            StopSignals* signals) {
  const CapturedStream in(input), out, err;
  const int status = runReplay(args, {in.get(), out.get(), err.get(), signals});
  // The texts are copied out here, before the three streams go out of scope and close their files.
  return {status, out.text(), err.text()};
}

}  // namespace ringhunt::testing
