// ringhunt-replay: reads the whole script first, then runs the program on the scripted host
// and writes the trace and, if asked, the screen.
#include "app/replay.h"

#include <array>
#include <cerrno>
#include <cstring>
#include <optional>
#include <string_view>
#include <variant>

#include "app/command_line.h"
#include "formats/png.h"
#include "formats/quoted.h"
#include "formats/script.h"
#include "formats/trace.h"
#include "game/program.h"
#include "hosts/scripted/scripted_host.h"
#include "platform/layer.h"

namespace ringhunt {
namespace {

struct Options {
  std::optional<std::uint32_t> startTick;
  std::uint64_t maxTicks = ScriptedHost::kDefaultMaxTicks;
  std::string tracePath = "-";
  std::optional<std::string> screenPath;
  std::string scriptPath;
  bool help = false;
};

using Row = OptionRow<Options>;

// The tick limit counts in 64 bits, signed where other tools read the trace.
constexpr std::uint64_t kLastMaxTicks = INT64_MAX;

const std::array kRows{
    Row{valueOption("start-tick", OptionValue::kNumber, "N",
                    "the time-of-day tick count at program start, 0 to 1573039; by\n"
                    "default the script's recording header, else 0"),
        [](Options& o, std::string_view value) {
          const auto tick = numberValue("start-tick", value, 0, kLastStartTick);
          if (const auto* error = std::get_if<UsageError>(&tick)) {
            return std::optional<std::string>(error->message);
          }
          o.startTick = static_cast<std::uint32_t>(std::get<std::uint64_t>(tick));
          return std::optional<std::string>();
        }},
    Row{valueOption("max-ticks", OptionValue::kNumber, "N",
                    "stop the run when the clock would reach tick N (default 1000000)"),
        [](Options& o, std::string_view value) {
          const auto ticks = numberValue("max-ticks", value, 0, kLastMaxTicks);
          if (const auto* error = std::get_if<UsageError>(&ticks)) {
            return std::optional<std::string>(error->message);
          }
          o.maxTicks = std::get<std::uint64_t>(ticks);
          return std::optional<std::string>();
        }},
    Row{valueOption("trace", OptionValue::kFile, "FILE",
                    "write the trace to FILE; - (the default) is standard output"),
        [](Options& o, std::string_view value) {
          o.tracePath = value;
          return std::optional<std::string>();
        }},
    Row{valueOption("screen", OptionValue::kFile, "FILE",
                    "when the run stops, write the screen to FILE as an indexed PNG;\n"
                    "- is standard output"),
        [](Options& o, std::string_view value) {
          o.screenPath = std::string(value);
          return std::optional<std::string>();
        }},
    Row{finalOption("help", "this text", 'h'),
        [](Options& o, std::string_view) {
          o.help = true;
          return std::optional<std::string>();
        }},
};

std::string usage() { return usageText("ringhunt-replay", specsOf<Options>(kRows), "SCRIPT"); }

std::string helpText() {
  return usage() +
         "\n\nRuns the game on a key script in virtual time and writes its trace.\n"
         "SCRIPT is the key script; - reads standard input.\n\nOptions:\n" +
         optionsHelp(specsOf<Options>(kRows));
}

std::variant<Options, UsageError> parseArguments(const std::vector<std::string>& args) {
  Options options;
  std::vector<std::string> operands;
  if (auto error = applyCommandLine<Options>(kRows, args, options, operands)) {
    return std::move(*error);
  }
  if (options.help) return options;
  if (operands.empty()) return UsageError{"a SCRIPT is required ('-' reads standard input)"};
  if (operands.size() > 1) return UsageError{"more than one SCRIPT (" + quoted(operands[1]) + ")"};
  options.scriptPath = operands.front();
  return options;
}

std::optional<std::string> readAll(std::FILE* file, std::string& text) {
  char buffer[65536];
  std::size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, got);
  if (std::ferror(file)) return std::string(std::strerror(errno));
  return std::nullopt;
}

std::optional<std::string> readScriptText(const std::string& path, std::FILE* in,
                                          std::string& text) {
  if (path == "-") return readAll(in, text);
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return std::string(std::strerror(errno));
  auto failure = readAll(file, text);
  std::fclose(file);
  return failure;
}

// Buffers the trace and remembers the first write error. It owns a file it opened and
// flushes and closes it on every way out of the run, an exception's included.
class TraceFile {
 public:
  TraceFile(std::FILE* file, bool owned) : file_(file), owned_(owned) {}
  TraceFile(const TraceFile&) = delete;
  TraceFile& operator=(const TraceFile&) = delete;
  ~TraceFile() { close(); }

  void write(std::string_view line) {
    buffer_.append(line);
    buffer_.push_back('\n');
    if (buffer_.size() >= kFlushAt) flush();
  }
  bool flush() {
    if (file_ == nullptr) return !failed_;
    if (!buffer_.empty() &&
        std::fwrite(buffer_.data(), 1, buffer_.size(), file_) != buffer_.size()) {
      failed_ = true;
    }
    buffer_.clear();
    if (std::fflush(file_) != 0) failed_ = true;
    return !failed_;
  }
  // True when everything written reached the file.
  bool close() {
    flush();
    if (owned_ && file_ != nullptr && std::fclose(file_) != 0) failed_ = true;
    file_ = nullptr;
    return !failed_;
  }

 private:
  static constexpr std::size_t kFlushAt = 1 << 16;
  std::FILE* file_;
  bool owned_;
  std::string buffer_;
  bool failed_ = false;
};

}  // namespace

int runReplay(const std::vector<std::string>& args, const ReplayStreams& streams) {
  const auto parsed = parseArguments(args);
  if (const auto* usageError = std::get_if<UsageError>(&parsed)) {
    std::fprintf(streams.err, "ringhunt-replay: %s (see ringhunt-replay --help)\n",
                 usageError->message.c_str());
    return 2;
  }
  const Options& options = std::get<Options>(parsed);
  if (options.help) {
    const std::string text = helpText();
    std::fputs(text.c_str(), streams.out);
    return std::fflush(streams.out) == 0 ? 0 : 1;
  }
  const std::string scriptName = options.scriptPath == "-" ? "standard input" : options.scriptPath;

  std::string text;
  if (auto failure = readScriptText(options.scriptPath, streams.in, text)) {
    std::fprintf(streams.err, "ringhunt-replay: cannot read script %s: %s\n", scriptName.c_str(),
                 failure->c_str());
    return 2;
  }
  auto script = parseScript(text);
  if (const auto* bad = std::get_if<ScriptError>(&script)) {
    std::fprintf(streams.err, "ringhunt-replay: %s:%d: %s\n", scriptName.c_str(), bad->line,
                 bad->message.c_str());
    return 2;
  }
  Script& events = std::get<Script>(script);

  std::FILE* traceStream = streams.out;
  if (options.tracePath != "-") {
    traceStream = std::fopen(options.tracePath.c_str(), "wb");
    if (traceStream == nullptr) {
      std::fprintf(streams.err, "ringhunt-replay: cannot write trace %s: %s\n",
                   options.tracePath.c_str(), std::strerror(errno));
      return 1;
    }
  }
  TraceFile trace(traceStream, traceStream != streams.out);

  const std::uint32_t startTick = options.startTick.value_or(events.startTick.value_or(0));
  ScriptedHost host(std::move(events.events), startTick, options.maxTicks);
  host.onTraceLine([&trace](std::string_view line) { trace.write(line); });
  std::optional<Layer> layer;
  std::string last;
  try {
    layer.emplace(host);
    runProgram(*layer);
  } catch (const ProgramExit& exit) {
    if (exit.status != 0) return exit.status;
    last = closingTraceLine("end", host.ticks());
  } catch (const TickLimitReached& limit) {
    last = closingTraceLine("limit", limit.tick);
  }
  trace.write(last);

  int status = 0;
  if (!trace.close()) {
    std::fprintf(streams.err, "ringhunt-replay: cannot write trace %s: %s\n",
                 options.tracePath == "-" ? "to standard output" : options.tracePath.c_str(),
                 std::strerror(errno));
    status = 1;
  }
  if (options.screenPath) {
    // Before the Layer exists (--max-ticks 0) the buffer is all black.
    static const Screen kBlack{};
    const Screen& screen = layer ? layer->screen : kBlack;
    if (auto failure = writeScreenPng(screen, *options.screenPath)) {
      std::fprintf(streams.err, "ringhunt-replay: cannot write screen %s: %s\n",
                   options.screenPath->c_str(), failure->c_str());
      status = 1;
    }
  }
  return status;
}

}  // namespace ringhunt
