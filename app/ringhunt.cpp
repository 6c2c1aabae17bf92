// ringhunt: the game in a window. With no arguments it is the game and nothing else; the
// options are the window's and the session's files: a recording played, a recording and a
// trace written as the game goes.
#include <cerrno>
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
#include "app/version.h"
#include "formats/output_file.h"
#include "formats/script.h"
#include "formats/write_signals.h"
#include "hosts/realtime/pacing_stats.h"
#include "hosts/sdl/window_host.h"
#include "platform/quoted.h"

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
    if (Status begun = file_.begin(); !begun.ok()) return report(std::move(begun));
    if (!held_.empty()) writeHeld();
  }
  void finish() {
    if (failed_) return;  // what reached the file stays there
    if (!started_) return file_.abandon();
    if (Status finished = file_.finish(); !finished.ok()) report(std::move(finished));
  }

 private:
  void writeHeld() {
    Status written = file_.write(held_);
    if (written.ok()) written = file_.flush();
    if (!written.ok()) report(std::move(written));
    held_.clear();
  }
  void report(Status failure) {
    failed_ = true;
    ringhunt::report(stderr, "ringhunt", std::move(failure).doing("write " + what_));
  }

  OutputFile file_;
  std::string what_;
  std::string held_;
  bool started_ = false;
  bool failed_ = false;
};

// Opens an output of the session, refusing to replace an existing regular file without
// --force; a device or a pipe is written in place.
std::variant<SessionFile, Status> openSessionFile(const std::string& option,
                                                  const std::string& path, std::string_view what,
                                                  ExistingFile ifExists) {
  auto opened = OutputFile::open({option, path, OutputKind::kStream}, stdout, ifExists);
  if (auto* failure = std::get_if<Status>(&opened)) {
    if (failure->kind == Status::Kind::kExists) {
      return Status::message(
          option + " " + quotedPath(path) + ": the file exists (--force replaces it)", 2);
    }
    return std::move(*failure).doing("write " + std::string(what));
  }
  return SessionFile(std::move(std::get<OutputFile>(opened)), what);
}

// The recording to play, read whole before any window opens.
std::variant<Script, Status> readRecording(const std::string& path) {
  auto read = readScriptFile(path, stdin);
  if (auto* failure = std::get_if<Status>(&read))
    return std::move(*failure).doing("read recording");
  return std::move(std::get<Script>(read));
}

int reported(const Status& failure) { return report(stderr, "ringhunt", failure); }

int run(const std::vector<std::string>& args) {
  const auto parsed = parseRinghuntCommandLine(args);
  if (const Status* usage = std::get_if<Status>(&parsed)) {
    Status shown = *usage;
    shown.reason += " (see ringhunt --help)";
    return reported(shown);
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
  static_assert(kMaxScale <= kMaxWindowScale);
  WindowOptions options;
  options.fullscreen = settings.fullscreen;
  options.scale = settings.scale;
  options.stats = pacingLineWanted(std::getenv("RINGHUNT_STATS"));
  options.startTick = settings.startTick;
  options.arrowKeysSteer = settings.arrowKeysSteer;

  SessionExtras extras;
  if (settings.playPath) {
    auto recording = readRecording(*settings.playPath);
    if (const auto* failure = std::get_if<Status>(&recording)) return reported(*failure);
    Script& script = std::get<Script>(recording);
    if (!options.startTick) options.startTick = script.startTick.value_or(0);
    extras.playback.emplace(script.events.begin(), script.events.end());
  }
  std::optional<SessionFile> recordingFile, traceFile;
  const auto open = [&](const std::optional<std::string>& path, const char* option,
                        std::string_view what, std::optional<SessionFile>& file) {
    if (!path) return 0;
    auto opened = openSessionFile(option, *path, what, settings.existingFiles);
    if (const auto* failure = std::get_if<Status>(&opened)) return reported(*failure);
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
