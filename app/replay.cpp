// ringhunt-replay: checks the command line and its outputs, reads the whole script, opens the
// outputs, then runs the program on the scripted host, writing the trace and the GIF as it
// goes and the screen at the end; every way out leaves the outputs whole or gone.
#include "app/replay.h"

#include <array>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <new>
#include <optional>
#include <string_view>
#include <variant>

#include "app/command_line.h"
#include "app/version.h"
#include "formats/gif.h"
#include "formats/link.h"
#include "formats/output_file.h"
#include "formats/png.h"
#include "formats/quoted.h"
#include "formats/script.h"
#include "game/program.h"
#include "hosts/scripted/gif_capture.h"
#include "hosts/scripted/scripted_host.h"
#include "hosts/session/live_trace.h"
#include "platform/layer.h"

namespace ringhunt {
namespace {

struct Options {
  std::optional<std::uint32_t> startTick;
  std::uint64_t maxTicks = ScriptedHost::kDefaultMaxTicks;
  std::string tracePath = "-";
  std::optional<std::string> screenPath;
  std::optional<int> screenScale;
  std::optional<std::string> gifPath;
  std::optional<int> gifScale;
  std::string scriptPath;
  // --link: the recording whose link is printed instead of a run.
  std::optional<std::string> linkPath;
  bool help = false;
  bool version = false;
};

using Row = OptionRow<Options>;

// The tick limit counts in 64 bits, signed where other tools read the trace.
constexpr std::uint64_t kLastMaxTicks = INT64_MAX;

const std::array kRows{
    Row{valueOption("start-tick", OptionValue::kNumber, "N",
                    "the time-of-day tick count at program start, 0 to 1573039; by\n"
                    "default the script's recording header, else 0"),
        [](Options& o, std::string_view value) {
          return storeNumber<std::uint32_t>(o.startTick, "start-tick", value, 0, kLastStartTick);
        }},
    Row{valueOption("max-ticks", OptionValue::kNumber, "N",
                    "stop the run when the clock would reach tick N (default 1000000)"),
        [](Options& o, std::string_view value) {
          return storeNumber<std::uint64_t>(o.maxTicks, "max-ticks", value, 0, kLastMaxTicks);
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
    Row{valueOption("screen-scale", OptionValue::kNumber, "N",
                    "the screen's size: 320 x 200 without it, 2 is 640 x 480, 5 is\n"
                    "1600 x 1200 (the GIF's blocks)"),
        [](Options& o, std::string_view value) {
          if (value.size() != 1 || !GifGeometry::validScale(value[0] - '0')) {
            return std::optional<std::string>("--screen-scale takes 2 or 5, not " + quoted(value));
          }
          o.screenScale = value[0] - '0';
          return std::optional<std::string>();
        }},
    Row{valueOption("gif", OptionValue::kFile, "FILE",
                    "write the run to FILE as an animated GIF at the game's own pace;\n"
                    "- is standard output"),
        [](Options& o, std::string_view value) {
          o.gifPath = std::string(value);
          return std::optional<std::string>();
        }},
    Row{valueOption("gif-scale", OptionValue::kNumber, "N",
                    "the GIF's size: 2 (the default) is 640 x 480, 5 is 1600 x 1200"),
        [](Options& o, std::string_view value) {
          if (value.size() != 1 || !GifGeometry::validScale(value[0] - '0')) {
            return std::optional<std::string>("--gif-scale takes 2 or 5, not " + quoted(value));
          }
          o.gifScale = value[0] - '0';
          return std::optional<std::string>();
        }},
    Row{valueOption("link", OptionValue::kFile, "FILE",
                    "print the link fragment (#r=...) that holds the recording FILE, for\n"
                    "the page or ringhunt --watch, and run nothing; - reads standard input"),
        [](Options& o, std::string_view value) {
          o.linkPath = std::string(value);
          return std::optional<std::string>();
        }},
    Row{finalOption("help", "this text", 'h'),
        [](Options& o, std::string_view) {
          o.help = true;
          return std::optional<std::string>();
        }},
    Row{finalOption("version", "the version"),
        [](Options& o, std::string_view) {
          o.version = true;
          return std::optional<std::string>();
        }},
};

std::string usage() { return usageText("ringhunt-replay", formsOf<Options>(kRows), "SCRIPT"); }

std::string helpText() {
  return usage() +
         "\n\nRuns the game on a key script in virtual time and writes its trace.\n"
         "SCRIPT is the key script; - reads standard input.\n\nOptions:\n" +
         optionsHelp(formsOf<Options>(kRows));
}

std::variant<Options, UsageError> parseArguments(const std::vector<std::string>& args) {
  Options options;
  std::vector<std::string> operands;
  if (auto error = applyCommandLine<Options>(kRows, args, options, operands)) {
    return std::move(*error);
  }
  if (options.help || options.version) return options;
  if (options.linkPath) {
    if (!operands.empty()) return UsageError{"--link FILE takes no SCRIPT"};
    if (options.startTick || options.screenPath || options.gifPath ||
        options.maxTicks != ScriptedHost::kDefaultMaxTicks || options.tracePath != "-") {
      return UsageError{"--link FILE goes alone: it runs nothing"};
    }
    return options;
  }
  if (operands.empty()) return UsageError{"a SCRIPT is required ('-' reads standard input)"};
  if (operands.size() > 1) return UsageError{"more than one SCRIPT (" + quoted(operands[1]) + ")"};
  if (options.gifScale && !options.gifPath) return UsageError{"--gif-scale needs --gif FILE"};
  if (options.screenScale && !options.screenPath) {
    return UsageError{"--screen-scale needs --screen FILE"};
  }
  options.scriptPath = operands.front();
  return options;
}

// Thrown through the game to stop the run.
struct TraceWriteFailed {};
struct GifWriteFailed {
  std::string reason;
};
struct StopSignalled {
  int signal;
};

// How often the run asks whether a signal came: often enough to stop within milliseconds,
// rarely enough to cost nothing.
constexpr std::uint64_t kTicksBetweenSignalChecks = 1024;

class Reporter {
 public:
  explicit Reporter(std::FILE* err) : err_(err) {}
  int fail(int status, const std::string& message) const {
    std::fprintf(err_, "ringhunt-replay: %s\n", message.c_str());
    return status;
  }
  // "cannot write trace 'FILE': REASON", the output named by its option without the dashes.
  int cannotWrite(const OutputRequest& output, const std::string& reason) const {
    const std::string where = output.path == "-" ? "to standard output" : quotedPath(output.path);
    return fail(1, "cannot write " + output.option.substr(2) + " " + where + ": " + reason);
  }

 private:
  std::FILE* err_;
};

// The run's outputs, planned from the options, opened before the run, then finished or
// abandoned by how the run stopped.
class Outputs {
 public:
  explicit Outputs(const Options& options) {
    trace_.request = OutputRequest{"--trace", options.tracePath, OutputKind::kStream};
    if (options.screenPath) {
      screen_.request = OutputRequest{"--screen", *options.screenPath, OutputKind::kWhole};
    }
    if (options.gifPath)
      gif_.request = OutputRequest{"--gif", *options.gifPath, OutputKind::kWhole};
  }

  // In the order the messages name them.
  std::vector<OutputRequest> requests() const {
    std::vector<OutputRequest> requests;
    for (const Planned* planned : {&trace_, &screen_, &gif_}) {
      if (planned->request) requests.push_back(*planned->request);
    }
    return requests;
  }

  // Opened in an order that destroys nothing when one fails: the pictures' are temporaries,
  // the trace's truncates an existing file. The exit status when one cannot be opened.
  std::optional<int> open(std::FILE* standardOutput, const Reporter& report) {
    for (Planned* planned : {&gif_, &screen_, &trace_}) {
      if (!planned->request) continue;
      auto opened = OutputFile::open(*planned->request, standardOutput);
      if (auto* why = std::get_if<std::string>(&opened)) {
        return report.cannotWrite(*planned->request, *why);
      }
      planned->file.emplace(std::move(std::get<OutputFile>(opened)));
    }
    return std::nullopt;
  }

  OutputFile& trace() { return *trace_.file; }
  OutputFile* screen() { return screen_.file ? &*screen_.file : nullptr; }
  OutputFile* gif() { return gif_.file ? &*gif_.file : nullptr; }

 private:
  struct Planned {
    std::optional<OutputRequest> request;
    std::optional<OutputFile> file;
  };
  Planned gif_, screen_, trace_;
};

// How the run stopped, which decides what becomes of the outputs.
struct RunStop {
  enum class Cause : std::uint8_t { kEnded, kTraceFailed, kGifFailed, kSignalled, kOutOfMemory };
  Cause cause = Cause::kEnded;
  int status = 0;      // the program's exit status, or the signal's
  std::string reason;  // why the GIF could not be written
};

// Runs the program to its end or the tick limit and closes the trace; the exit status.
int runToClosingLine(LiveTrace& traced, std::optional<Layer>& layer) {
  std::optional<std::uint64_t> limit;
  int status = 0;
  try {
    status = runProgramToEnd(traced, layer, traced).status;
  } catch (const TickLimitReached& reached) {
    limit = reached.tick;
  }
  if (limit) {
    traced.limit(*limit);
  } else if (status == 0) {
    traced.end();
  }
  return status;
}

RunStop runGame(LiveTrace& traced, std::optional<Layer>& layer) {
  using Cause = RunStop::Cause;
  try {
    return {Cause::kEnded, runToClosingLine(traced, layer), {}};
  } catch (const TraceWriteFailed&) {
    return {Cause::kTraceFailed, 1, {}};
  } catch (const GifWriteFailed& failed) {
    return {Cause::kGifFailed, 1, failed.reason};
  } catch (const StopSignalled& stop) {
    return {Cause::kSignalled, statusOfSignal(stop.signal), {}};
  } catch (const std::bad_alloc&) {
    return {Cause::kOutOfMemory, 1, {}};
  }
}

// The trace is kept unless its own writing failed; the pictures are written only for a run
// that ended or reached its limit.
int finishOutputs(const RunStop& stop, Outputs& outputs, GifWriter* gif, const Screen& screen,
                  std::optional<int> screenScale, const Reporter& report) {
  using Cause = RunStop::Cause;
  OutputFile& trace = outputs.trace();
  if (stop.cause == Cause::kTraceFailed) {
    const std::string reason = trace.error();
    trace.abandon();
    return report.cannotWrite(trace.request(), reason);
  }
  if (stop.cause == Cause::kGifFailed) outputs.gif()->abandon();
  if (auto failure = trace.finish()) return report.cannotWrite(trace.request(), *failure);
  switch (stop.cause) {
    case Cause::kGifFailed:
      return report.cannotWrite(outputs.gif()->request(), stop.reason);
    case Cause::kOutOfMemory:
      return report.fail(1, "out of memory during the run");
    case Cause::kSignalled:
    case Cause::kTraceFailed:
      return stop.status;
    case Cause::kEnded:
      break;
  }
  const auto finishOrAbandon = [&](OutputFile& file, std::optional<std::string> failure) {
    if (!failure) failure = file.finish();
    if (!failure) return 0;
    file.abandon();
    return report.cannotWrite(file.request(), *failure);
  };
  if (gif != nullptr) {
    if (const int status = finishOrAbandon(*outputs.gif(), gif->finish())) return status;
  }
  if (OutputFile* file = outputs.screen()) {
    auto written = screenScale ? writeScaledScreenPng(screen, file->stream(), *screenScale)
                               : writeScreenPng(screen, file->stream());
    if (const int status = finishOrAbandon(*file, std::move(written))) return status;
  }
  return stop.status;
}

int run(const Options& options, const ReplayStreams& streams, const Reporter& report) {
  const std::string scriptName = options.scriptPath == "-" ? "standard input" : options.scriptPath;
  Outputs outputs(options);
  const std::vector<std::string> inputs{options.scriptPath};
  if (auto conflict = conflictingOutputs(outputs.requests(), inputs)) {
    return report.fail(2, *conflict + " (see ringhunt-replay --help)");
  }

  auto read = readScriptFile(options.scriptPath, streams.in);
  if (const auto* failure = std::get_if<ScriptReadFailure>(&read)) {
    return report.fail(2, "cannot read script " + quotedPath(scriptName) + ": " + failure->reason);
  }
  if (const auto* bad = std::get_if<ScriptError>(&read)) {
    return report.fail(
        2, printable(scriptName) + ":" + std::to_string(bad->line) + ": " + bad->message);
  }
  Script& script = std::get<Script>(read);

  if (auto status = outputs.open(streams.out, report)) return *status;
  std::unique_ptr<GifWriter> gif;
  if (OutputFile* file = outputs.gif()) {
    auto started = GifWriter::start(*file, options.gifScale.value_or(kDefaultGifScale));
    if (const auto* why = std::get_if<std::string>(&started)) {
      file->abandon();
      return report.cannotWrite(file->request(), *why);
    }
    gif = std::move(std::get<std::unique_ptr<GifWriter>>(started));
  }

  const std::uint32_t startTick = options.startTick.value_or(script.startTick.value_or(0));
  ScriptedHost host(std::move(script.events), startTick, options.maxTicks);
  GifCapture capture(host, [&gif](const Screen& screen, std::uint32_t hundredths) {
    if (auto failure = gif->add(screen, hundredths)) throw GifWriteFailed{*failure};
  });
  std::string line;
  OutputFile& trace = outputs.trace();
  LiveTrace traced(gif ? static_cast<Host&>(capture) : host, [&](std::string_view text) {
    line.assign(text);
    line += '\n';
    if (!trace.write(line)) throw TraceWriteFailed{};
  });
  if (streams.signals != nullptr) {
    host.onTick([&streams](std::uint64_t tick) {
      if (tick % kTicksBetweenSignalChecks != 0) return;
      if (const int signal = streams.signals->pending()) throw StopSignalled{signal};
    });
    streams.signals->runStarting();
  }

  std::optional<Layer> layer;
  const RunStop stop = runGame(traced, layer);
  // Before the Layer exists (--max-ticks 0) the buffer is all black.
  return finishOutputs(stop, outputs, gif.get(), layer ? layer->screen : blackScreen(),
                       options.screenScale, report);
}

// --link: the recording read whole (a bad script is refused as a run refuses it), its
// fragment on one line.
int printLink(const std::string& path, const ReplayStreams& streams, const Reporter& report) {
  const std::string name = path == "-" ? "standard input" : path;
  struct Closer {
    void operator()(std::FILE* f) const { std::fclose(f); }
  };
  std::unique_ptr<std::FILE, Closer> opened;
  std::FILE* in = streams.in;
  if (path != "-") {
    opened.reset(std::fopen(path.c_str(), "rb"));
    if (!opened) {
      return report.fail(2,
                         "cannot read recording " + quotedPath(name) + ": " + std::strerror(errno));
    }
    in = opened.get();
  }
  std::string recording;
  std::array<char, 65536> piece{};
  for (;;) {
    const std::size_t got = std::fread(piece.data(), 1, piece.size(), in);
    recording.append(piece.data(), got);
    if (recording.size() > kLargestLinkedRecording) {
      return report.fail(1, quotedPath(name) + " is too large for a link: share the file instead");
    }
    if (got < piece.size()) break;
  }
  if (std::ferror(in) != 0) {
    return report.fail(2,
                       "cannot read recording " + quotedPath(name) + ": " + std::strerror(errno));
  }
  if (const auto parsed = parseScript(recording);
      const auto* bad = std::get_if<ScriptError>(&parsed)) {
    return report.fail(2, printable(name) + ":" + std::to_string(bad->line) + ": " + bad->message);
  }
  auto link = recordingLink(recording);
  if (const auto* error = std::get_if<LinkError>(&link)) {
    return report.fail(1, printable(name) + ": " + error->message);
  }
  const std::string line = std::get<std::string>(link) + "\n";
  if (std::fputs(line.c_str(), streams.out) < 0 || std::fflush(streams.out) != 0) {
    return report.fail(
        1, "cannot write the link to standard output: " + std::string(std::strerror(errno)));
  }
  return 0;
}

}  // namespace

int runReplay(const std::vector<std::string>& args, const ReplayStreams& streams) {
  const Reporter report(streams.err);
  const auto parsed = parseArguments(args);
  if (const auto* usageError = std::get_if<UsageError>(&parsed)) {
    return report.fail(2, usageError->message + " (see ringhunt-replay --help)");
  }
  const Options& options = std::get<Options>(parsed);
  if (options.version) {
    std::fprintf(streams.out, "ringhunt-replay %.*s\n", static_cast<int>(kVersion.size()),
                 kVersion.data());
    return std::fflush(streams.out) == 0 ? 0 : 1;
  }
  if (options.help) {
    const std::string text = helpText();
    std::fputs(text.c_str(), streams.out);
    return std::fflush(streams.out) == 0 ? 0 : 1;
  }
  try {
    if (options.linkPath) return printLink(*options.linkPath, streams, report);
    return run(options, streams, report);
  } catch (const std::bad_alloc&) {
    return report.fail(1, "out of memory reading the script");
  }
}

}  // namespace ringhunt
