// The replay tool on any script, bounded by --max-ticks so that every run ends soon: the exit
// status is 0 with a trace ending in "end" or "limit", or 2 with no trace and exactly one
// line on standard error naming a line of the script; never anything else.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <variant>

#include "app/replay.h"
#include "formats/script.h"

namespace {

void require(bool condition) {
  if (!condition) std::abort();
}

std::size_t lineCount(std::string_view text) {
  std::size_t lines = 0;
  for (std::size_t start = 0; start < text.size(); ++lines) {
    const std::size_t feed = text.find('\n', start);
    start = feed == std::string_view::npos ? text.size() : feed + 1;
  }
  return lines;
}

// A stream over memory, its text kept once closed.
class Capture {
 public:
  Capture() : file_(open_memstream(&data_, &size_)) { require(file_ != nullptr); }
  ~Capture() {
    if (file_ != nullptr) std::fclose(file_);
    std::free(data_);
  }
  std::FILE* file() { return file_; }
  std::string_view close() {
    std::fclose(file_);
    file_ = nullptr;
    return {data_, size_};
  }

 private:
  char* data_ = nullptr;
  std::size_t size_ = 0;
  std::FILE* file_;
};

// Long enough for the opening, a game lost while standing still and the prompt.
constexpr const char* kMaxTicks = "2000";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  // fmemopen refuses an empty buffer; an empty script reads the same from /dev/null.
  std::FILE* in = size > 0 ? fmemopen(text.data(), text.size(), "r") : std::fopen("/dev/null", "r");
  require(in != nullptr);
  Capture out, err;
  const int status =
      ringhunt::runReplay({"--max-ticks", kMaxTicks, "-"}, {in, out.file(), err.file()});
  std::fclose(in);
  const std::string_view trace = out.close();
  const std::string_view report = err.close();

  const bool refused = std::holds_alternative<ringhunt::Status>(ringhunt::parseScript(text));
  if (status == 2) {
    require(refused && trace.empty());
    constexpr std::string_view kPrefix = "ringhunt-replay: standard input:";
    require(report.starts_with(kPrefix) && report.find('\n') == report.size() - 1);
    std::string_view rest = report.substr(kPrefix.size());
    const std::size_t colon = rest.find(':');
    require(colon != std::string_view::npos && colon > 0);
    const auto line = ringhunt::parseDecimal(rest.substr(0, colon), 1u << 30);
    require(line && *line >= 1 && *line <= lineCount(text));
    return 0;
  }
  require(status == 0 && !refused && report.empty());
  require(!trace.empty() && trace.back() == '\n');
  const std::size_t lastStart = trace.rfind('\n', trace.size() - 2) + 1;
  const std::string_view last = trace.substr(lastStart);
  require(last.starts_with("end ") || last.starts_with("limit "));
  for (std::size_t start = 0; start < lastStart;) {
    require(trace.substr(start).starts_with("frame "));
    start = trace.find('\n', start) + 1;
  }
  return 0;
}
