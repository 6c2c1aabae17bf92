// ringhunt: the game in a window. With no arguments it is the game and nothing else; the
// options are the window's and the session's files: a recording played, a recording and a
// trace written as the game goes.
#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "app/message_streams.h"
#include "app/ringhunt_options.h"
#include "app/session.h"
#include "app/submit_game.h"
#include "app/version.h"
#include "formats/daily_game.h"
#include "formats/output_file.h"
#include "formats/quoted.h"
#include "formats/script.h"
#include "formats/write_signals.h"
#include "hosts/realtime/pacing_stats.h"
#include "hosts/sdl/window_host.h"

namespace ringhunt {
namespace {

// A file the session writes line by line, each line flushed as it comes so that a game cut
// short keeps all of it. Until the window is up, the lines wait here and an existing file
// keeps its content, so a session that never starts leaves the file as it was. The first
// failure is reported once; the game goes on without it.
class SessionFile {
 public:
  SessionFile(OutputFile file, std::string_view what) : file_(std::move(file)), what_(what) {}

  void line(std::string_view text) {
    if (failed_) return;
    held_ += text;
    held_ += '\n';
    if (started_) writeHeld();
  }
  // The game is under way: the old content goes and the lines so far are written.
  void start() {
    started_ = true;
    if (failed_) return;
    if (!file_.begin()) return report(file_.error());
    if (!held_.empty()) writeHeld();
  }
  void finish() {
    if (failed_) return;  // what reached the file stays there
    if (!started_) return file_.abandon();
    if (auto failure = file_.finish()) report(*failure);
  }

 private:
  void writeHeld() {
    if (!file_.write(held_) || !file_.flush()) report(file_.error());
    held_.clear();
  }
  void report(const std::string& reason) {
    failed_ = true;
    const std::string& path = file_.request().path;
    const std::string where = path == "-" ? "to standard output" : quotedPath(path);
    std::fprintf(stderr, "ringhunt: cannot write %s %s: %s\n", what_.c_str(), where.c_str(),
                 reason.c_str());
  }

  OutputFile file_;
  std::string what_;
  std::string held_;
  bool started_ = false;
  bool failed_ = false;
};

// Why the program cannot go on, before any window opens: the exit status and the message
// written after "ringhunt: ".
struct Failure {
  int status;
  std::string message;
};

// Opens an output of the session, refusing to replace an existing regular file without
// --force; a device or a pipe is written in place.
std::variant<SessionFile, Failure> openSessionFile(const std::string& option,
                                                   const std::string& path, std::string_view what,
                                                   ExistingFile existingFile) {
  struct stat existing {};
  const bool exists = path != "-" && ::stat(path.c_str(), &existing) == 0;
  if (exists && S_ISREG(existing.st_mode) && existingFile == ExistingFile::kRefuse) {
    return Failure{2, option + " " + quotedPath(path) + ": the file exists (--force replaces it)"};
  }
  // What exists is no regular file by now (a device or a pipe): written in place.
  auto opened = OutputFile::open({option, path, OutputKind::kStream}, stdout,
                                 exists ? ExistingFile::kReplace : existingFile);
  if (auto* failure = std::get_if<std::string>(&opened)) {
    return Failure{1,
                   "cannot write " + std::string(what) + " " + quotedPath(path) + ": " + *failure};
  }
  return SessionFile(std::move(std::get<OutputFile>(opened)), what);
}

// The recording to play, read whole before any window opens.
std::variant<Script, Failure> readRecording(const std::string& path) {
  const std::string name = path == "-" ? "standard input" : path;
  auto read = readScriptFile(path, stdin);
  if (const auto* failure = std::get_if<ScriptReadFailure>(&read)) {
    return Failure{2, "cannot read recording " + quotedPath(name) + ": " + failure->reason};
  }
  if (const auto* bad = std::get_if<ScriptError>(&read)) {
    return Failure{2, printable(name) + ":" + std::to_string(bad->line) + ": " + bad->message};
  }
  return std::move(std::get<Script>(read));
}

int reported(const Failure& failure) {
  std::fprintf(stderr, "ringhunt: %s\n", failure.message.c_str());
  return failure.status;
}

// The recording's bytes as they are (the board keeps them by their hash), read whole.
std::variant<std::string, Failure> readGameBytes(const std::string& path) {
  constexpr std::size_t kLargestRecording = std::size_t{1} << 20;
  std::FILE* in = path == "-" ? stdin : std::fopen(path.c_str(), "rb");
  if (in == nullptr) {
    return Failure{1, "cannot read game " + quotedPath(path) + ": " + std::strerror(errno)};
  }
  std::string bytes;
  char block[65536];
  std::size_t got = 0;
  while ((got = std::fread(block, 1, sizeof block, in)) > 0 && bytes.size() <= kLargestRecording) {
    bytes.append(block, got);
  }
  const bool failed = std::ferror(in) != 0;
  if (in != stdin) std::fclose(in);
  if (failed) return Failure{1, "cannot read game " + quotedPath(path)};
  if (bytes.size() > kLargestRecording) {
    return Failure{1, "game " + quotedPath(path) + " is larger than a board takes (1 MiB)"};
  }
  return bytes;
}

int submitted(const RinghuntSettings& settings) {
  auto bytes = readGameBytes(*settings.submitGame);
  if (const auto* failure = std::get_if<Failure>(&bytes)) return reported(*failure);
  const SubmitOutcome outcome =
      submitGame(*settings.submitUrl, *settings.submitName, std::get<std::string>(bytes));
  if (outcome.status != 0) return reported(Failure{outcome.status, outcome.message});
  std::printf("%s\n", outcome.message.c_str());
  return std::fflush(stdout) == 0 ? 0 : 1;
}

int run(const std::vector<std::string>& args) {
  const auto parsed = parseRinghuntCommandLine(args);
  if (const UsageError* usage = std::get_if<UsageError>(&parsed)) {
    std::fprintf(stderr, "ringhunt: %s (see ringhunt --help)\n", usage->message.c_str());
    return 2;
  }
  const RinghuntSettings& settings = std::get<RinghuntSettings>(parsed);
  if (settings.version || settings.help) {
    if (settings.version) {
      std::printf("ringhunt %.*s\n", static_cast<int>(kVersion.size()), kVersion.data());
    } else {
      std::fputs(ringhuntHelp().c_str(), stdout);
    }
    return std::fflush(stdout) == 0 ? 0 : 1;
  }
  if (settings.submitUrl) return submitted(settings);
  static_assert(kMaxScale <= kMaxWindowScale);
  WindowOptions options;
  options.fullscreen = settings.fullscreen;
  options.scale = settings.scale;
  options.stats = pacingLineWanted(std::getenv("RINGHUNT_STATS"));
  options.startTick = settings.startTick;
  if (settings.daily) {
    const auto now = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::system_clock::now().time_since_epoch());
    options.startTick = dailyStartTick(dayOfMillis(now.count()));
  }
  options.arrowKeysSteer = settings.arrowKeysSteer;

  SessionExtras extras;
  if (settings.playPath) {
    auto recording = readRecording(*settings.playPath);
    if (const auto* failure = std::get_if<Failure>(&recording)) return reported(*failure);
    Script& script = std::get<Script>(recording);
    if (!options.startTick) options.startTick = script.startTick.value_or(0);
    extras.playback.emplace(script.events.begin(), script.events.end());
  }
  std::optional<SessionFile> recordingFile, traceFile;
  const auto open = [&](const std::optional<std::string>& path, const char* option,
                        std::string_view what, std::optional<SessionFile>& file) {
    if (!path) return 0;
    auto opened = openSessionFile(option, *path, what, settings.existingFiles);
    if (const auto* failure = std::get_if<Failure>(&opened)) return reported(*failure);
    file.emplace(std::move(std::get<SessionFile>(opened)));
    return 0;
  };
  if (const int status = open(settings.recordPath, "--record", "recording", recordingFile)) {
    return status;
  }
  if (const int status = open(settings.tracePath, "--trace", "trace", traceFile)) return status;
  if (recordingFile) extras.recordingLine = [&](std::string_view l) { recordingFile->line(l); };
  if (traceFile) extras.traceLine = [&](std::string_view l) { traceFile->line(l); };
  extras.displayOpened = [&] {
    if (recordingFile) recordingFile->start();
    if (traceFile) traceFile->start();
  };

  WindowHost host(options);
  extras.observer = &host.frameFigures();
  Session session(host, std::move(extras));
  // A lost X server ends the process inside Xlib; the session's files still get their end.
  host.onConnectionLost([&session] { session.cutShort(); });
  const int status = session.run();
  host.finish();
  if (recordingFile) recordingFile->finish();
  if (traceFile) traceFile->finish();
  return status;
}

}  // namespace
}  // namespace ringhunt

int main(int argc, char** argv) {
  // The messages' streams first: on Windows a game started with none takes its parent's
  // console or a buffer for them, and only what is still missing after that is kept on NUL.
  const ringhunt::MessageStreams messages;
  ringhunt::keepStandardDescriptorsOpen();
  ringhunt::reportFailedWritesInsteadOfSignals();
  try {
    return ringhunt::run(std::vector<std::string>(argv + 1, argv + argc));
  } catch (const std::exception& error) {
    std::fprintf(stderr, "ringhunt: %s\n", error.what());
    return 1;
  }
}
