// ringhunt: the game in a window. With no arguments it is the game and nothing else; the
// options are the window's and the session's files: a recording played, a recording and a
// trace written as the game goes.
#include <sys/stat.h>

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
#include "hosts/sdl/window_host.h"

namespace ringhunt {
namespace {

// A file the session writes line by line, each line flushed as it comes so that a game cut
// short keeps all of it. The first failure is reported once; the game goes on without it.
class SessionFile {
 public:
  SessionFile(OutputFile file, std::string_view what) : file_(std::move(file)), what_(what) {}

  void line(std::string_view text) {
    if (failed_) return;
    std::string withFeed(text);
    withFeed += '\n';
    if (!file_.write(withFeed) || !file_.flush()) report(file_.error());
  }
  void finish() {
    if (failed_) return;  // what reached the file stays there
    if (auto failure = file_.finish()) report(*failure);
  }

 private:
  void report(const std::string& reason) {
    failed_ = true;
    std::fprintf(stderr, "ringhunt: cannot write %s %s: %s\n", what_.c_str(), file_.name().c_str(),
                 reason.c_str());
  }

  OutputFile file_;
  std::string what_;
  bool failed_ = false;
};

// Opens an output of the session, refusing to replace an existing regular file without
// --force; a device or a pipe is written in place. Returns the exit status on failure.
std::variant<SessionFile, int> openSessionFile(const std::string& option, const std::string& path,
                                               std::string_view what, bool force) {
  struct stat existing {};
  const bool exists = path != "-" && ::stat(path.c_str(), &existing) == 0;
  if (exists && S_ISREG(existing.st_mode) && !force) {
    std::fprintf(stderr, "ringhunt: %s %s: the file exists (--force replaces it)\n", option.c_str(),
                 path.c_str());
    return 2;
  }
  auto opened = OutputFile::open({option, path, OutputKind::kStream}, stdout, exists || force);
  if (auto* failure = std::get_if<std::string>(&opened)) {
    std::fprintf(stderr, "ringhunt: cannot write %.*s %s: %s\n", static_cast<int>(what.size()),
                 what.data(), path.c_str(), failure->c_str());
    return 1;
  }
  return SessionFile(std::move(std::get<OutputFile>(opened)), what);
}

// The recording to play, read whole before any window opens; the exit status when it is
// not a valid script.
std::variant<Script, int> readRecording(const std::string& path) {
  const std::string name = path == "-" ? "standard input" : path;
  auto read = readScriptFile(path, stdin);
  if (const auto* failure = std::get_if<ScriptReadFailure>(&read)) {
    std::fprintf(stderr, "ringhunt: cannot read recording %s: %s\n", name.c_str(),
                 failure->reason.c_str());
    return 2;
  }
  if (const auto* bad = std::get_if<ScriptError>(&read)) {
    std::fprintf(stderr, "ringhunt: %s:%llu: %s\n", name.c_str(),
                 static_cast<unsigned long long>(bad->line), bad->message.c_str());
    return 2;
  }
  return std::move(std::get<Script>(read));
}

bool statsWanted() {
  const char* value = std::getenv("RINGHUNT_STATS");
  return value != nullptr && *value != '\0' && std::string_view(value) != "0";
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
  WindowOptions options = settings.window;
  options.stats = statsWanted();

  SessionExtras extras;
  if (settings.playPath) {
    auto recording = readRecording(*settings.playPath);
    if (const int* status = std::get_if<int>(&recording)) return *status;
    Script& script = std::get<Script>(recording);
    if (!options.startTick) options.startTick = script.startTick.value_or(0);
    extras.playback.emplace(script.events.begin(), script.events.end());
  }
  std::optional<SessionFile> recordingFile, traceFile;
  const auto open = [&](const std::optional<std::string>& path, const char* option,
                        std::string_view what, std::optional<SessionFile>& file) {
    if (!path) return 0;
    auto opened = openSessionFile(option, *path, what, settings.force);
    if (const int* status = std::get_if<int>(&opened)) return *status;
    file.emplace(std::move(std::get<SessionFile>(opened)));
    return 0;
  };
  if (const int status = open(settings.recordPath, "--record", "recording", recordingFile)) {
    return status;
  }
  if (const int status = open(settings.tracePath, "--trace", "trace", traceFile)) return status;
  if (recordingFile) extras.recordingLine = [&](std::string_view l) { recordingFile->line(l); };
  if (traceFile) extras.traceLine = [&](std::string_view l) { traceFile->line(l); };

  WindowHost host(options);
  const int status = runSession(host, std::move(extras));
  host.finish();
  if (recordingFile) recordingFile->finish();
  if (traceFile) traceFile->finish();
  return status;
}

}  // namespace
}  // namespace ringhunt

int main(int argc, char** argv) {
  const ringhunt::MessageStreams messages;
  try {
    return ringhunt::run(std::vector<std::string>(argv + 1, argv + argc));
  } catch (const std::exception& error) {
    std::fprintf(stderr, "ringhunt: %s\n", error.what());
    return 1;
  }
}
