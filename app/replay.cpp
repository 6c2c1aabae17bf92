// ringhunt-replay: checks the command line and its outputs, reads the whole script, opens the
// outputs, then runs the program on the scripted host, writing the trace and the GIF as it
// goes and the screen at the end; every way out leaves the outputs whole or gone.
#include "app/replay.h"

#include <array>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <string_view>
#include <variant>

#include "app/command_line.h"
#include "app/version.h"
#include "formats/gif.h"
#include "formats/output_file.h"
#include "formats/png.h"
#include "formats/quoted.h"
#include "formats/script.h"
#include "formats/trace.h"
#include "game/program.h"
#include "hosts/scripted/gif_capture.h"
#include "hosts/scripted/scripted_host.h"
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

struct Outputs {
  std::optional<OutputFile> gif;
  std::optional<OutputFile> screen;
  std::optional<OutputFile> trace;
};

int run(const Options& options, const ReplayStreams& streams, const Reporter& report) {
  const std::string scriptName = options.scriptPath == "-" ? "standard input" : options.scriptPath;
  const OutputRequest traceRequest{"--trace", options.tracePath, OutputKind::kStream};
  std::optional<OutputRequest> screenRequest, gifRequest;
  if (options.screenPath) screenRequest = {"--screen", *options.screenPath, OutputKind::kWhole};
  if (options.gifPath) gifRequest = {"--gif", *options.gifPath, OutputKind::kWhole};
  std::vector<OutputRequest> outputs{traceRequest};
  if (screenRequest) outputs.push_back(*screenRequest);
  if (gifRequest) outputs.push_back(*gifRequest);
  const std::vector<std::string> inputs{options.scriptPath};
  if (auto conflict = conflictingOutputs(outputs, inputs)) {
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

  // Opened in an order that destroys nothing when one fails: the pictures' are temporaries,
  // the trace's truncates an existing file.
  Outputs files;
  const auto open = [&](const std::optional<OutputRequest>& request,
                        std::optional<OutputFile>& file) -> std::optional<std::string> {
    if (!request) return std::nullopt;
    auto opened = OutputFile::open(*request, streams.out);
    if (auto* why = std::get_if<std::string>(&opened)) return std::move(*why);
    file.emplace(std::move(std::get<OutputFile>(opened)));
    return std::nullopt;
  };
  if (auto why = open(gifRequest, files.gif)) return report.cannotWrite(*gifRequest, *why);
  if (auto why = open(screenRequest, files.screen)) {
    return report.cannotWrite(*screenRequest, *why);
  }
  if (auto why = open(traceRequest, files.trace)) return report.cannotWrite(traceRequest, *why);
  OutputFile& trace = *files.trace;
  std::unique_ptr<GifWriter> gif;
  if (files.gif) {
    auto started = GifWriter::start(*files.gif, options.gifScale.value_or(kDefaultGifScale));
    if (const auto* why = std::get_if<std::string>(&started)) {
      files.gif->abandon();
      return report.cannotWrite(files.gif->request(), *why);
    }
    gif = std::move(std::get<std::unique_ptr<GifWriter>>(started));
  }

  const std::uint32_t startTick = options.startTick.value_or(script.startTick.value_or(0));
  ScriptedHost host(std::move(script.events), startTick, options.maxTicks);
  GifCapture capture(host, [&gif](const Screen& screen, std::uint32_t hundredths) {
    if (auto failure = gif->add(screen, hundredths)) throw GifWriteFailed{*failure};
  });
  std::string line;
  const auto writeLine = [&](std::string_view text) {
    line.assign(text);
    line += '\n';
    if (!trace.write(line)) throw TraceWriteFailed{};
  };
  host.onTraceLine(writeLine);
  if (streams.signals != nullptr) {
    host.onTick([&streams](std::uint64_t tick) {
      if (tick % kTicksBetweenSignalChecks != 0) return;
      if (const int signal = streams.signals->pending()) throw StopSignalled{signal};
    });
    streams.signals->runStarting();
  }

  std::optional<Layer> layer;
  int status = 0;
  try {
    try {
      layer.emplace(gif ? static_cast<Host&>(capture) : host);
      runProgram(*layer);
    } catch (const ProgramExit& exit) {
      status = exit.status;
      if (status == 0) writeLine(closingTraceLine("end", host.ticks()));
    } catch (const TickLimitReached& limit) {
      writeLine(closingTraceLine("limit", limit.tick));
    }
  } catch (const TraceWriteFailed&) {
    const std::string reason = trace.error();
    trace.abandon();
    return report.cannotWrite(trace.request(), reason);
  } catch (const GifWriteFailed& failed) {
    files.gif->abandon();
    if (auto failure = trace.finish()) return report.cannotWrite(trace.request(), *failure);
    return report.cannotWrite(files.gif->request(), failed.reason);
  } catch (const StopSignalled& stop) {
    if (auto failure = trace.finish()) return report.cannotWrite(trace.request(), *failure);
    return statusOfSignal(stop.signal);
  } catch (const std::bad_alloc&) {
    if (auto failure = trace.finish()) return report.cannotWrite(trace.request(), *failure);
    return report.fail(1, "out of memory during the run");
  }
  if (auto failure = trace.finish()) return report.cannotWrite(trace.request(), *failure);

  if (gif) {
    auto failure = gif->finish();
    if (!failure) failure = files.gif->finish();
    if (failure) {
      files.gif->abandon();
      return report.cannotWrite(files.gif->request(), *failure);
    }
  }
  if (files.screen) {
    // Before the Layer exists (--max-ticks 0) the buffer is all black.
    const Screen& screen = layer ? layer->screen : blackScreen();
    auto failure = options.screenScale
                       ? writeScaledScreenPng(screen, files.screen->stream(), *options.screenScale)
                       : writeScreenPng(screen, files.screen->stream());
    if (!failure) failure = files.screen->finish();
    if (failure) {
      files.screen->abandon();
      return report.cannotWrite(files.screen->request(), *failure);
    }
  }
  return status;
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
    return run(options, streams, report);
  } catch (const std::bad_alloc&) {
    return report.fail(1, "out of memory reading the script");
  }
}

}  // namespace ringhunt
