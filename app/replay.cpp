// ringhunt-replay: reads the whole script first, then runs the program on the scripted host
// and writes the trace and, if asked, the screen.
#include "app/replay.h"

#include <cerrno>
#include <cstring>
#include <optional>
#include <string_view>
#include <variant>

#include "formats/png.h"
#include "formats/script.h"
#include "formats/trace.h"
#include "game/program.h"
#include "hosts/scripted/scripted_host.h"
#include "platform/layer.h"

namespace ringhunt {
namespace {

constexpr std::string_view kUsage =
    "usage: ringhunt-replay [--start-tick N] [--max-ticks N] [--trace FILE] [--screen FILE] "
    "SCRIPT";

struct Options {
  std::optional<std::uint32_t> startTick;
  std::uint64_t maxTicks = ScriptedHost::kDefaultMaxTicks;
  std::string tracePath = "-";
  std::optional<std::string> screenPath;
  std::string scriptPath;
};

struct UsageError {
  std::string message;
};

std::variant<Options, UsageError, bool> parseArguments(const std::vector<std::string>& args) {
  Options options;
  bool haveScript = false;
  std::vector<std::string_view> given;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--help" || arg == "-h") return true;
    const bool takesValue =
        arg == "--start-tick" || arg == "--max-ticks" || arg == "--trace" || arg == "--screen";
    if (!takesValue) {
      if (arg.size() > 1 && arg[0] == '-') return UsageError{"unknown option '" + arg + "'"};
      if (haveScript) return UsageError{"more than one SCRIPT ('" + arg + "')"};
      options.scriptPath = arg;
      haveScript = true;
      continue;
    }
    if (i + 1 == args.size()) return UsageError{"option " + arg + " needs a value"};
    for (std::string_view earlier : given) {
      if (earlier == arg) return UsageError{"option " + arg + " given twice"};
    }
    given.push_back(arg);
    const std::string& value = args[++i];
    if (arg == "--trace") {
      options.tracePath = value;
    } else if (arg == "--screen") {
      options.screenPath = value;
    } else if (arg == "--start-tick") {
      const auto tick = parseDecimal(value, kLastStartTick);
      if (!tick) {
        return UsageError{"--start-tick takes a whole number from 0 to " +
                          std::to_string(kLastStartTick) + ", not '" + value + "'"};
      }
      options.startTick = static_cast<std::uint32_t>(*tick);
    } else {
      const auto ticks = parseDecimal(value, UINT64_MAX / 10);
      if (!ticks) {
        return UsageError{"--max-ticks takes a whole number of ticks, not '" + value + "'"};
      }
      options.maxTicks = *ticks;
    }
  }
  if (!haveScript) return UsageError{"a SCRIPT is required ('-' reads standard input)"};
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

// Buffers the trace and remembers the first write error.
class TraceFile {
 public:
  explicit TraceFile(std::FILE* file) : file_(file) {}
  void write(std::string_view line) {
    buffer_.append(line);
    buffer_.push_back('\n');
    if (buffer_.size() >= kFlushAt) flush();
  }
  bool flush() {
    if (!buffer_.empty() &&
        std::fwrite(buffer_.data(), 1, buffer_.size(), file_) != buffer_.size()) {
      failed_ = true;
    }
    buffer_.clear();
    if (std::fflush(file_) != 0) failed_ = true;
    return !failed_;
  }

 private:
  static constexpr std::size_t kFlushAt = 1 << 16;
  std::FILE* file_;
  std::string buffer_;
  bool failed_ = false;
};

}  // namespace

int runReplay(const std::vector<std::string>& args, const ReplayStreams& streams) {
  const auto parsed = parseArguments(args);
  if (std::holds_alternative<bool>(parsed)) {
    std::fprintf(streams.out, "%.*s\n", static_cast<int>(kUsage.size()), kUsage.data());
    return 0;
  }
  if (const auto* usage = std::get_if<UsageError>(&parsed)) {
    std::fprintf(streams.err, "ringhunt-replay: %s\n%.*s\n", usage->message.c_str(),
                 static_cast<int>(kUsage.size()), kUsage.data());
    return 2;
  }
  const Options& options = std::get<Options>(parsed);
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
  TraceFile trace(traceStream);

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
  const bool traceWritten = trace.flush();
  if (traceStream != streams.out && std::fclose(traceStream) != 0) status = 1;
  if (!traceWritten || status != 0) {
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
