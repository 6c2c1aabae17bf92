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
#include "formats/script.h"
#include "game/program.h"
#include "hosts/scripted/gif_capture.h"
#include "hosts/scripted/scripted_host.h"
#include "hosts/session/live_trace.h"
#include "platform/layer.h"
#include "platform/quoted.h"

namespace ringhunt {
namespace {

// Turns the arguments into an Options through the table of rows, then answers with the version,
// the help, a link or a run. In a run the program talks to a LiveTrace, which sits on the
// ScriptedHost directly or, when a GIF is wanted, through a GifCapture. A failed trace write, a
// failed frame and a signal all leave the program by one way: a callback throws RunStopped, and
// runGame turns it into a Status. finishOutputs then settles from that result what becomes of the
// outputs, which must be open before the run starts.
struct Options {
  // Unset lets the script's header decide, so a given 0 differs from no option.
  std::optional<std::uint32_t> startTick;
  std::uint64_t maxTicks = ScriptedHost::kDefaultMaxTicks;
  std::string tracePath = "-";
  std::optional<std::string> screenPath;
  std::optional<int> screenScale;
  std::optional<std::string> gifPath;
  std::optional<int> gifScale;
  // Stays empty for --help, --version and --link, which return from parseArguments before it is
  // filled.
  std::string scriptPath;
  // --link: the recording whose link is printed instead of a run.
  std::optional<std::string> linkPath;
  bool help = false;
  bool version = false;
};

using Row = OptionRow<Options>;

// The tick limit counts in 64 bits, signed where other tools read the trace.
constexpr std::uint64_t kLastMaxTicks = INT64_MAX;

// Parsing, the usage line and the option list of the help all read this table, so a row added here
// reaches all three. The lambda of a row stores the value or returns the usage error to show.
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
          return Status();
        }},
    Row{valueOption("screen", OptionValue::kFile, "FILE",
                    "when the run stops, write the screen to FILE as an indexed PNG;\n"
                    "- is standard output"),
        [](Options& o, std::string_view value) {
          o.screenPath = std::string(value);
          return Status();
        }},
    Row{valueOption("screen-scale", OptionValue::kNumber, "N",
                    "the screen's size: 320 x 200 without it, 2 is 640 x 480, 5 is\n"
                    "1600 x 1200 (the GIF's blocks)"),
        [](Options& o, std::string_view value) {
          // The size is tested first, so an empty value never reaches value[0], and "02" or "25"
          // is refused although it holds a valid digit. A letter gives a number far from 2 and 5:
          // 'A' - '0' is 17.
          if (value.size() != 1 || !GifGeometry::validScale(value[0] - '0')) {
            return usageError("--screen-scale takes 2 or 5, not " + quoted(value));
          }
          o.screenScale = value[0] - '0';
          return Status();
        }},
    Row{valueOption("gif", OptionValue::kFile, "FILE",
                    "write the run to FILE as an animated GIF at the game's own pace;\n"
                    "- is standard output"),
        [](Options& o, std::string_view value) {
          o.gifPath = std::string(value);
          return Status();
        }},
    Row{valueOption("gif-scale", OptionValue::kNumber, "N",
                    "the GIF's size: 2 (the default) is 640 x 480, 5 is 1600 x 1200"),
        [](Options& o, std::string_view value) {
          if (value.size() != 1 || !GifGeometry::validScale(value[0] - '0')) {
            return usageError("--gif-scale takes 2 or 5, not " + quoted(value));
          }
          o.gifScale = value[0] - '0';
          return Status();
        }},
    Row{valueOption("link", OptionValue::kFile, "FILE",
                    "print the link fragment (#r=...) that holds the recording FILE, for\n"
                    "the page or ringhunt --watch, and run nothing; - reads standard input"),
        [](Options& o, std::string_view value) {
          o.linkPath = std::string(value);
          return Status();
        }},
    Row{finalOption("help", "this text", 'h'),
        [](Options& o, std::string_view) {
          o.help = true;
          return Status();
        }},
    Row{finalOption("version", "the version"),
        [](Options& o, std::string_view) {
          o.version = true;
          return Status();
        }},
};

std::string usage() { return usageText("ringhunt-replay", formsOf<Options>(kRows), "SCRIPT"); }

std::string helpText() {
  return usage() +
         "\n\nRuns the game on a key script in virtual time and writes its trace.\n"
         "SCRIPT is the key script; - reads standard input.\n\nOptions:\n" +
         optionsHelp(formsOf<Options>(kRows));
}

// Applies the rows first, then checks what no single row can see: which options go together and
// how many operands are left. The Options it returns for a run has exactly one script path.
std::variant<Options, Status> parseArguments(const std::vector<std::string>& args) {
  Options options;
  std::vector<std::string> operands;
  if (Status error = applyCommandLine<Options>(kRows, args, options, operands); !error.ok()) {
    return error;
  }
  // Comes before the operand checks, so that --help alone is not refused for lacking a SCRIPT.
  if (options.help || options.version) return options;
  if (options.linkPath) {
    if (!operands.empty()) return usageError("--link FILE takes no SCRIPT");
    // maxTicks and tracePath hold a default rather than an unset state, so they are compared with
    // it to tell whether they were changed.
    if (options.startTick || options.screenPath || options.gifPath ||
        options.maxTicks != ScriptedHost::kDefaultMaxTicks || options.tracePath != "-") {
      return usageError("--link FILE goes alone: it runs nothing");
    }
    return options;
  }
  if (operands.empty()) return usageError("a SCRIPT is required ('-' reads standard input)");
  if (operands.size() > 1) return usageError("more than one SCRIPT (" + quoted(operands[1]) + ")");
  // A scale is stored whether or not its file was named, and the options may come in either order,
  // so this can be checked only after all of them are read.
  if (options.gifScale && !options.gifPath) return usageError("--gif-scale needs --gif FILE");
  if (options.screenScale && !options.screenPath) {
    return usageError("--screen-scale needs --screen FILE");
  }
  options.scriptPath = operands.front();
  return options;
}

// How often the run asks whether a signal came: often enough to stop within milliseconds,
// rarely enough to cost nothing.
constexpr std::uint64_t kTicksBetweenSignalChecks = 1024;

// Writes a failure's line to standard error; the exit status it ends with.
class Reporter {
 public:
  explicit Reporter(std::FILE* err) : err_(err) {}
  int operator()(const Status& failure) const { return report(err_, "ringhunt-replay", failure); }

 private:
  std::FILE* err_;
};

// The run's outputs, planned from the options, opened before the run, then finished or
// abandoned by how the run stopped.
class Outputs {
 public:
  // The trace gets a request in every case, since its path has a default; a picture gets one only
  // when its option was given. The later steps skip whatever has no request.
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
  // the trace's truncates an existing file.
  Status open(std::FILE* standardOutput) {
    for (Planned* planned : {&gif_, &screen_, &trace_}) {
      if (!planned->request) continue;
      auto opened = OutputFile::open(*planned->request, standardOutput);
      // Stops at the first failure. The trace comes last in the list, so a picture that cannot be
      // opened leaves an existing trace file untouched.
      if (auto* why = std::get_if<Status>(&opened)) return std::move(*why);
      planned->file.emplace(std::move(std::get<OutputFile>(opened)));
    }
    return {};
  }

  // Needs a successful open() before it. It is not tested for absence as the pictures are, because
  // the trace is always requested.
  OutputFile& trace() { return *trace_.file; }
  OutputFile* screen() { return screen_.file ? &*screen_.file : nullptr; }
  OutputFile* gif() { return gif_.file ? &*gif_.file : nullptr; }

 private:
  // A request without a file is an output that was asked for but is not open yet; neither is one
  // that was not asked for.
  struct Planned {
    std::optional<OutputRequest> request;
    std::optional<OutputFile> file;
  };
  Planned gif_, screen_, trace_;
};

// Runs the program to its end or the tick limit and closes the trace; the exit status.
int runToClosingLine(LiveTrace& traced, std::optional<Layer>& layer) {
  // Carries the tick out of the handler, so that one place below chooses the closing line. A run
  // stopped by the limit keeps status at 0 and so exits as a success.
  std::optional<std::uint64_t> limit;
  int status = 0;
  try {
    status = runProgramToEnd(traced, layer, traced).status;
  } catch (const TickLimitReached& reached) {
    limit = reached.tick;
  }
  if (limit) {
    // A program that ends by itself with a non-zero status gets neither closing line; its status
    // alone tells how it ended.
    traced.limit(*limit);
  } else if (status == 0) {
    traced.end();
  }
  return status;
}

// How the run stopped: its exit status when it ran to its end or limit, else what stopped it.
std::variant<int, Status> runGame(LiveTrace& traced, std::optional<Layer>& layer) {
  // The try also covers the closing line: writing it goes through the same callback, which can
  // throw RunStopped after the program has already returned.
  try {
    return runToClosingLine(traced, layer);
  } catch (const RunStopped& stopped) {
    return stopped.why;
  } catch (const std::bad_alloc&) {
    return Status::message("out of memory during the run", 1);
  }
}

// The trace is kept unless its own writing failed; the pictures are written only for a run
// that ended or reached its limit.
int finishOutputs(const std::variant<int, Status>& stop, Outputs& outputs, GifWriter* gif,
                  const Screen& screen, std::optional<int> screenScale, const Reporter& report) {
  OutputFile& trace = outputs.trace();
  // Checked before the reason for the stop, because a failed trace write is itself what stopped
  // the run and the file can no longer be kept.
  if (!trace.status().ok()) {
    // Copied before abandon(), so that the report does not depend on the state abandon() leaves
    // behind.
    const Status failure = trace.status();
    trace.abandon();
    return report(failure);
  }
  const Status* stopped = std::get_if<Status>(&stop);
  // Finished before an early stop is reported, which is how a run ended by a signal keeps its
  // trace. If finishing fails, that failure and its exit status take the place of the stop's.
  if (Status finished = trace.finish(); !finished.ok()) return report(finished);
  if (stopped != nullptr) return report(*stopped);
  // Takes the result of writing the content and finishes the file only if that went well; a
  // failure in either step abandons the file. Returns 0 or the exit status to leave with.
  const auto finishOrAbandon = [&](OutputFile& file, Status written) {
    if (written.ok()) written = file.finish();
    if (written.ok()) return 0;
    file.abandon();
    return report(written);
  };
  if (gif != nullptr) {
    // gif->finish() is an argument, so the GIF's last bytes are written before the lambda finishes
    // the file beneath it. A failure here returns before the screen is written.
    if (const int status = finishOrAbandon(*outputs.gif(), gif->finish())) return status;
  }
  if (OutputFile* file = outputs.screen()) {
    Status written = screenScale ? writeScaledScreenPng(screen, file->stream(), *screenScale)
                                 : writeScreenPng(screen, file->stream());
    // The PNG writers see only a stream, so their reason goes through the output's own failed() to
    // make the Status that is reported.
    if (!written.ok()) written = file->failed(written.reason);
    if (const int status = finishOrAbandon(*file, std::move(written))) return status;
  }
  // An early stop has returned above, so the variant holds the int here. A non-zero program status
  // also arrives this way, with its pictures written.
  return std::get<int>(stop);
}

// The order protects existing files: a conflict or a bad script returns before any output is
// opened.
int run(const Options& options, const ReplayStreams& streams, const Reporter& report) {
  Outputs outputs(options);
  // Passed along so that the outputs are checked against the script as well as against each other.
  const std::vector<std::string> inputs{options.scriptPath};
  if (Status conflict = conflictingOutputs(outputs.requests(), inputs); !conflict.ok()) {
    conflict.reason += " (see ringhunt-replay --help)";
    return report(conflict);
  }

  auto read = readScriptFile(options.scriptPath, streams.in);
  if (const auto* failure = std::get_if<Status>(&read)) return report(*failure);
  Script& script = std::get<Script>(read);

  if (Status opened = outputs.open(streams.out); !opened.ok()) return report(opened);
  std::unique_ptr<GifWriter> gif;
  if (OutputFile* file = outputs.gif()) {
    auto started = GifWriter::start(*file, options.gifScale.value_or(kDefaultGifScale));
    if (const auto* why = std::get_if<Status>(&started)) {
      file->abandon();
      return report(*why);
    }
    gif = std::move(std::get<std::unique_ptr<GifWriter>>(started));
  }

  // With 900 in the header, --start-tick 500 starts at 500, --start-tick 0 at 0 and no option at
  // 900; with neither, the run starts at 0.
  const std::uint32_t startTick = options.startTick.value_or(script.startTick.value_or(0));
  ScriptedHost host(std::move(script.events), startTick, options.maxTicks);
  // Built even when no GIF is wanted, but then the trace is put on the host directly. The callback
  // relies on that, as it uses gif without testing it.
  GifCapture capture(host, [&gif, &outputs](const Screen& screen, std::uint32_t hundredths) {
    Status added = gif->add(screen, hundredths);
    if (added.ok()) return;
    // Gone before the trace is finished, as an unfinished picture never stays.
    outputs.gif()->abandon();
    throw RunStopped{std::move(added)};
  });
  // Lives outside the callback so that its storage is reused from line to line.
  std::string line;
  OutputFile& trace = outputs.trace();
  // The cast gives both arms of the conditional the common type Host; without it the two unrelated
  // host types would not combine.
  LiveTrace traced(gif ? static_cast<Host&>(capture) : host, [&](std::string_view text) {
    line.assign(text);
    line += '\n';
    if (Status written = trace.write(line); !written.ok()) throw RunStopped{std::move(written)};
  });
  if (streams.signals != nullptr) {
    host.onTick([&streams](std::uint64_t tick) {
      // Looks at ticks 0, 1024, 2048 and so on, so a signal that comes at tick 1025 is seen at
      // 2048.
      if (tick % kTicksBetweenSignalChecks != 0) return;
      if (const int signal = streams.signals->pending()) {
        // The exit status travels inside the Status: SIGINT, number 2, gives 130.
        throw RunStopped{Status::signalled(statusOfSignal(signal))};
      }
    });
    // Called after the tick callback is in place, so from the start of the watch there is
    // something that asks for signals.
    streams.signals->runStarting();
  }

  // Owned here rather than in runGame, so the last screen can still be read after the program has
  // returned or been left by an exception.
  std::optional<Layer> layer;
  const std::variant<int, Status> stop = runGame(traced, layer);
  // Before the Layer exists (--max-ticks 0) the buffer is all black.
  return finishOutputs(stop, outputs, gif.get(), layer ? layer->screen : blackScreen(),
                       options.screenScale, report);
}

// --link: the recording read whole (a bad script is refused as a run refuses it), its
// fragment on one line.
int printLink(const std::string& path, const ReplayStreams& streams, const Reporter& report) {
  const std::string name = inputName(path);
  struct Closer {
    void operator()(std::FILE* f) const { std::fclose(f); }
  };
  // Owns only a file opened here; for "-" it stays empty and the caller's stream is left open.
  std::unique_ptr<std::FILE, Closer> opened;
  std::FILE* in = streams.in;
  if (path != "-") {
    opened.reset(std::fopen(path.c_str(), "rb"));
    if (!opened) return report(Status::failed("read recording", name, std::strerror(errno), 2));
    in = opened.get();
  }
  std::string recording;
  std::array<char, 65536> piece{};
  for (;;) {
    const std::size_t got = std::fread(piece.data(), 1, piece.size(), in);
    recording.append(piece.data(), got);
    // Tested after each piece, so even an endless pipe takes no more memory than the limit and one
    // piece of 65536 bytes.
    if (recording.size() > kLargestLinkedRecording) {
      return report(Status::message(
          quotedPath(name) + " is too large for a link: share the file instead", 1));
    }
    // fread comes up short only at the end or on an error, and ferror below tells which. A file of
    // exactly 65536 bytes takes a second read that returns 0.
    if (got < piece.size()) break;
  }
  if (std::ferror(in) != 0) {
    return report(Status::failed("read recording", name, std::strerror(errno), 2));
  }
  // Parsed only to refuse a bad script; the result is dropped and the link is made from the bytes
  // as read. The parser sees text alone, so the name is added to its failure here.
  if (auto parsed = parseScript(recording); auto* bad = std::get_if<Status>(&parsed)) {
    bad->path = name;
    return report(*bad);
  }
  auto link = recordingLink(recording);
  if (const auto* error = std::get_if<Status>(&link)) {
    return report(Status::message(printable(name) + ": " + error->reason, 1));
  }
  const std::string line = std::get<std::string>(link) + "\n";
  // The flush is part of the check: the text may only reach the buffer in fputs, and a full disk
  // then shows at fflush.
  if (std::fputs(line.c_str(), streams.out) < 0 || std::fflush(streams.out) != 0) {
    return report(Status::failed("write the link", "-", std::strerror(errno)));
  }
  return 0;
}

}  // namespace

// Each way out goes through one exit status, and Reporter writes the line for a failure. The
// version and the help return before any file is touched.
int runReplay(const std::vector<std::string>& args, const ReplayStreams& streams) {
  const Reporter report(streams.err);
  const auto parsed = parseArguments(args);
  if (const auto* usageError = std::get_if<Status>(&parsed)) {
    Status usage = *usageError;
    usage.reason += " (see ringhunt-replay --help)";
    return report(usage);
  }
  const Options& options = std::get<Options>(parsed);
  if (options.version) {
    // A string_view need not end in a null character, so its length is passed as the precision,
    // which printf takes as an int.
    std::fprintf(streams.out, "ringhunt-replay %.*s\n", static_cast<int>(kVersion.size()),
                 kVersion.data());
    return std::fflush(streams.out) == 0 ? 0 : 1;
  }
  if (options.help) {
    const std::string text = helpText();
    std::fputs(text.c_str(), streams.out);
    return std::fflush(streams.out) == 0 ? 0 : 1;
  }
  // Catches memory running out outside the run, as while a script or a recording is read; runGame
  // handles it during the run, where the trace must still be finished.
  try {
    if (options.linkPath) return printLink(*options.linkPath, streams, report);
    return run(options, streams, report);
  } catch (const std::bad_alloc&) {
    return report(Status::message("out of memory reading the script", 1));
  }
}

}  // namespace ringhunt
