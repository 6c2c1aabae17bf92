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
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <variant>
#include <vector>

#include "app/game_keeper.h"
#include "app/kept_games.h"
#include "app/message_streams.h"
#include "app/ringhunt_options.h"
#include "app/session.h"
#include "app/submit_game.h"
#include "app/version.h"
#include "formats/daily_game.h"
#include "formats/link.h"
#include "formats/output_file.h"
#include "formats/quoted.h"
#include "formats/script.h"
#include "formats/write_signals.h"
#include "hosts/realtime/pacing_stats.h"
#include "hosts/sdl/window_host.h"
#include "hosts/viewer/viewer.h"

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

// --scores: the table of kept games on standard output, a line on standard error for each
// file that could not be read.
int printScores(const RinghuntSettings& settings) {
  const auto data = dataFolderOf(DataEnvironment::fromProcess());
  if (!data) return reported({1, "no data folder to read kept games from (HOME is not set)"});
  const KeptPlaces places = KeptPlaces::inside(*data);
  KeptFolder folder;
  if (isFolder(places.games)) {
    auto listed = listKeptGames({places.games, places.cache, std::string(kVersion), {}});
    if (const auto* failure = std::get_if<std::string>(&listed)) {
      return reported(
          {1, "cannot read the games folder " + quotedPath(places.games) + ": " + *failure});
    }
    folder = std::move(std::get<KeptFolder>(listed));
  }
  for (const std::string& skipped : folder.skipped) {
    std::fprintf(stderr, "ringhunt: skipped %s\n", skipped.c_str());
  }
  if (folder.rows.empty()) {
    std::fprintf(settings.json ? stderr : stdout, "No games kept yet in %s.\n",
                 quotedPath(places.games).c_str());
  } else {
    std::fputs(keptTableText(folder, settings.json).c_str(), stdout);
  }
  return std::fflush(stdout) == 0 ? 0 : 1;
}

// What --watch or --submit names: the recording's text (its bytes as they are, which a board
// keeps by their hash), its name for messages and the tick to start at.
struct Watched {
  std::string text;
  std::string name;
  std::uint64_t startAt = 0;
};

std::variant<Watched, Failure> findWatched(const std::string& what, const std::string& option) {
  if (what.find("#r=") != std::string::npos || what.starts_with("r=")) {
    auto read = recordingOfLink(what);
    if (const auto* error = std::get_if<LinkError>(&read))
      return Failure{2, option + ": " + error->message};
    return Watched{std::move(std::get<std::string>(read)), "the link", 0};
  }
  std::string path = what;
  std::uint64_t startAt = 0;
  if (what == "best" || what == "last") {
    const auto data = dataFolderOf(DataEnvironment::fromProcess());
    if (!data) return Failure{1, option + " " + what + ": no data folder (HOME is not set)"};
    const KeptPlaces places = KeptPlaces::inside(*data);
    std::optional<KeptFolder> folder;
    if (isFolder(places.games)) {
      auto listed = listKeptGames({places.games, places.cache, std::string(kVersion), {}});
      if (auto* found = std::get_if<KeptFolder>(&listed)) folder = std::move(*found);
    }
    if (what == "best") {
      if (!folder || folder->rows.empty()) return Failure{1, option + " best: no game kept yet"};
      path = folder->rows.front().path;
      startAt = folder->rows.front().played.firstTick;
    } else {
      const KeptFolder::File* latest = nullptr;
      std::string latestName;
      for (const auto& [name, file] : folder ? folder->files : KeptFolder{}.files) {
        if (latest == nullptr || std::tie(file.start, name) > std::tie(latest->start, latestName)) {
          latest = &file;
          latestName = name;
        }
      }
      if (latest == nullptr) return Failure{1, option + " last: no game kept yet"};
      path = pathInside(places.games, latestName);
    }
  }
  auto read = readSmallRegularFile(path, kLargestKeptFile);
  if (read.index() == 1) {
    return Failure{2, "cannot read recording " + quotedPath(path) + ": " + std::get<1>(read)};
  }
  return Watched{std::move(std::get<0>(read)), path, startAt};
}

// --watch: the viewer in the window, its status in the title.
int watch(const RinghuntSettings& settings, const WindowOptions& options) {
  auto found = findWatched(*settings.watch, "--watch");
  if (const auto* failure = std::get_if<Failure>(&found)) return reported(*failure);
  Watched& watched = std::get<Watched>(found);
  auto parsed = parseScript(watched.text);
  if (const auto* bad = std::get_if<ScriptError>(&parsed)) {
    return reported(
        {2, printable(watched.name) + ":" + std::to_string(bad->line) + ": " + bad->message});
  }
  Script& script = std::get<Script>(parsed);
  const std::uint64_t proved = provedTick(watched.text, script);
  Timeline timeline(std::move(script), proved);
  WindowHost host(options);
  const int status = runViewer(host, timeline, watched.startAt,
                               [&host](std::string_view text) { host.setTitleNote(text); });
  host.finish();
  return status;
}

// --submit: the recording GAME names (a file, best or last) sent to the board, its verdict
// on standard output.
int submitted(const RinghuntSettings& settings) {
  auto found = findWatched(*settings.submitGame, "--submit");
  if (const auto* failure = std::get_if<Failure>(&found)) return reported(*failure);
  const SubmitOutcome outcome =
      submitGame(*settings.submitUrl, *settings.submitName, std::get<Watched>(found).text);
  if (outcome.status != 0) return reported(Failure{outcome.status, outcome.message});
  std::printf("%s\n", outcome.message.c_str());
  return std::fflush(stdout) == 0 ? 0 : 1;
}

// The keeper of this session's games, or none (with one line on standard error when the
// data folder cannot be had: the game goes on without it).
std::unique_ptr<GameKeeper> startKeeper(const RinghuntSettings& settings,
                                        GameKeeper::Settings keeperSettings) {
  if (!settings.keepGames) return nullptr;
  const auto data = dataFolderOf(DataEnvironment::fromProcess());
  if (!data) {
    std::fprintf(stderr, "ringhunt: games are not kept: no data folder (HOME is not set)\n");
    return nullptr;
  }
  keeperSettings.places = KeptPlaces::inside(*data);
  keeperSettings.keep = settings.keep;
  keeperSettings.version = std::string(kVersion);
  auto started = GameKeeper::start(std::move(keeperSettings));
  if (const auto* failure = std::get_if<std::string>(&started)) {
    std::fprintf(stderr, "ringhunt: %s; the game goes on without keeping it\n", failure->c_str());
    return nullptr;
  }
  return std::move(std::get<std::unique_ptr<GameKeeper>>(started));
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
  if (settings.scores) return printScores(settings);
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
  if (settings.watch) return watch(settings, options);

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
  WindowHost host(options);
  const Session* running = nullptr;
  GameKeeper::Settings keeping;
  keeping.ticks = [&running] { return running != nullptr ? running->ticksSinceStart() : 0; };
  keeping.ranked = [&host](const std::string& rank, int score) {
    const std::string points = std::to_string(score) + (score == 1 ? " point" : " points");
    std::printf("%s: %s\n", points.c_str(), rank.c_str());
    std::fflush(stdout);
    host.setTitleNote(points + ", " + rank);
  };
  const std::unique_ptr<GameKeeper> keeper = startKeeper(settings, std::move(keeping));

  if (recordingFile || keeper) {
    extras.recordingLine = [&](std::string_view l) {
      if (recordingFile) recordingFile->line(l);
      if (keeper) keeper->line(l);
    };
  }
  if (traceFile) extras.traceLine = [&](std::string_view l) { traceFile->line(l); };
  extras.displayOpened = [&] {
    if (recordingFile) recordingFile->start();
    if (traceFile) traceFile->start();
    if (keeper) {
      if (auto failure = keeper->displayOpened()) {
        std::fprintf(stderr, "ringhunt: %s; the game goes on without keeping it\n",
                     failure->c_str());
      }
    }
  };

  ObserverList observers;
  observers.add(host.frameFigures());
  if (keeper) observers.add(*keeper);
  extras.observer = &observers;
  Session session(host, std::move(extras));
  running = &session;
  // A lost X server ends the process inside Xlib; the session's files still get their end.
  host.onConnectionLost([&session] { session.cutShort(); });
  const int status = session.run();
  host.finish();
  if (recordingFile) recordingFile->finish();
  if (traceFile) traceFile->finish();
  if (keeper && keeper->path() && keeper->failure()) {
    std::fprintf(stderr, "ringhunt: %s\n", keeper->failure()->c_str());
  }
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
