// The one failure value of the programs, the hosts and the formats: what was being done, to
// which file, why, and the exit status a program that stops on it ends with. A Status that is
// ok() carries nothing; any other is a failure. describe() gives the line every program and
// the page show for one, so a message reads the same wherever it is written.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <utility>

namespace ringhunt {

struct Status {
  enum class Kind : std::uint8_t {
    kOk,
    // "cannot WHAT 'PATH': REASON" ("cannot WHAT: REASON" without a path, "REASON" alone
    // without a what).
    kFailed,
    // As kFailed; what failed is that the file exists and was not to be replaced.
    kExists,
    // As kFailed; what failed is that another run of the program holds the file.
    kBusy,
    // A line of an input that is wrong: "PATH:LINE: REASON".
    kBadLine,
    // Stopped by a signal: nothing to say, the exit status tells it.
    kSignalled,
  };

  Kind kind = Kind::kOk;
  std::string what;    // "write trace", "read recording": after "cannot "
  std::string path;    // the file as messages name it; "-" is standard output
  std::string reason;  // the system's words or the program's
  std::uint64_t line = 0;
  int exitStatus = 0;

  bool ok() const { return kind == Kind::kOk; }

  static Status failed(std::string what, std::string path, std::string reason, int exitStatus = 1) {
    return {Kind::kFailed, std::move(what), std::move(path), std::move(reason), 0, exitStatus};
  }
  // A failure told by its words alone, as a usage error is.
  static Status message(std::string text, int exitStatus) {
    return {Kind::kFailed, {}, {}, std::move(text), 0, exitStatus};
  }
  static Status badLine(std::string path, std::uint64_t line, std::string reason,
                        int exitStatus = 2) {
    return {Kind::kBadLine, {}, std::move(path), std::move(reason), line, exitStatus};
  }
  static Status signalled(int exitStatus) { return {Kind::kSignalled, {}, {}, {}, 0, exitStatus}; }
  // The same failure, told as doing `action` ("write recording") instead.
  Status doing(std::string action) && {
    what = std::move(action);
    return std::move(*this);
  }
};

// Thrown through the game to stop a run on a failure: an output's write, a signal.
struct RunStopped {
  Status why;
};

// The failure's one line, without the program's name; empty for ok() and kSignalled.
std::string describe(const Status& status);
// "PROGRAM: " and describe(): the line a program writes to standard error.
std::string reportLine(std::string_view program, const Status& status);
// Writes reportLine() and a line feed to `stream` (nothing for kSignalled); the exit status.
int report(std::FILE* stream, std::string_view program, const Status& failure);
// The name messages give an input: "standard input" for "-".
inline std::string inputName(const std::string& path) {
  return path == "-" ? "standard input" : path;
}

}  // namespace ringhunt
