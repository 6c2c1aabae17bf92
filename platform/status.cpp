// The failure's line, the one builder of the messages both programs and the page show.
#include "platform/status.h"

#include "platform/quoted.h"

namespace ringhunt {

// Builds a failure's message in layers: report() prints what reportLine() makes by putting the
// program's name before describe(). A doing of "write trace" to "-" that fails with "disk full"
// reads "cannot write trace to standard output: disk full".
std::string describe(const Status& status) {
  switch (status.kind) {
    case Status::Kind::kOk:
    case Status::Kind::kSignalled:
      return {};
    case Status::Kind::kBadLine:
      return printable(status.path) + ":" + std::to_string(status.line) + ": " + status.reason;
    case Status::Kind::kFailed:
    case Status::Kind::kExists:
    case Status::Kind::kBusy:
      break;
  }
  // Without a `what` the path is left out too.
  if (status.what.empty()) return status.reason;
  std::string text = "cannot " + status.what;
  if (status.path == "-") {
    text += " to standard output";
  } else if (!status.path.empty()) {
    text += " " + quotedPath(status.path);
  }
  return text + ": " + status.reason;
}

std::string reportLine(std::string_view program, const Status& status) {
  return std::string(program) + ": " + describe(status);
}

int report(std::FILE* stream, std::string_view program, const Status& failure) {
  if (failure.kind != Status::Kind::kSignalled && !failure.ok()) {
    std::fprintf(stream, "%s\n", reportLine(program, failure).c_str());
  }
  // Returned even when nothing was printed, so a signalled run keeps its status.
  return failure.exitStatus;
}

}  // namespace ringhunt
