// ringhunt: the game in a window. With no arguments it is the game and nothing else; the
// options are the window's and the session's files: a recording played, a recording and a
// trace written as the game goes.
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
#include "app/recording_summary.h"
#include "app/ringhunt_options.h"
#include "app/session.h"
#include "app/submit_game.h"
#include "app/version.h"
#include "formats/daily_game.h"
#include "formats/file_system.h"
#include "formats/link.h"
#include "formats/output_file.h"
#include "formats/script.h"
#include "formats/write_signals.h"
#include "hosts/realtime/pacing_stats.h"
#include "hosts/sdl/window_host.h"
#include "hosts/viewer/viewer.h"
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

// --scores: the table of kept games on standard output, a line on standard error for each
// file that could not be read.
int printScores(const RinghuntSettings& settings) {
  const auto data = dataFolderOf(DataEnvironment::fromProcess());
  if (!data)
    return reported(Status::message("no data folder to read kept games from (HOME is not set)", 1));
  const KeptPlaces places = KeptPlaces::inside(*data);
  KeptFolder folder;
  if (file_system::lookUp(places.games).kind == file_system::FoundFile::Kind::kFolder) {
    auto listed = listKeptGames({places.games, places.cache, std::string(kVersion), {}});
    if (const auto* failure = std::get_if<Status>(&listed)) {
      return reported(Status::failed("read the games folder", places.games, failure->reason));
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

std::variant<Watched, Status> findWatched(const std::string& what, const std::string& option) {
  if (what.find("#r=") != std::string::npos || what.starts_with("r=")) {
    auto read = recordingOfLink(what);
    if (const auto* error = std::get_if<Status>(&read))
      return Status::message(option + ": " + error->reason, 2);
    return Watched{std::move(std::get<std::string>(read)), "the link", 0};
  }
  std::string path = what;
  std::uint64_t startAt = 0;
  if (what == "best" || what == "last") {
    const auto data = dataFolderOf(DataEnvironment::fromProcess());
    if (!data)
      return Status::message(option + " " + what + ": no data folder (HOME is not set)", 1);
    const KeptPlaces places = KeptPlaces::inside(*data);
    std::optional<KeptFolder> folder;
    if (file_system::lookUp(places.games).kind == file_system::FoundFile::Kind::kFolder) {
      auto listed = listKeptGames({places.games, places.cache, std::string(kVersion), {}});
      if (auto* found = std::get_if<KeptFolder>(&listed)) folder = std::move(*found);
    }
    if (what == "best") {
      if (!folder || folder->rows.empty())
        return Status::message(option + " best: no game kept yet", 1);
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
      if (latest == nullptr) return Status::message(option + " last: no game kept yet", 1);
      path = file_system::insideFolder(places.games, latestName);
    }
  }
  auto read = readSmallRegularFile(path, kLargestKeptFile);
  if (read.index() == 1) return Status::failed("read recording", path, std::get<1>(read).reason, 2);
  return Watched{std::move(std::get<0>(read)), path, startAt};
}

// --watch: the viewer in the window, its status in the title.
int watch(const RinghuntSettings& settings, const WindowOptions& options) {
  auto found = findWatched(*settings.watch, "--watch");
  if (const auto* failure = std::get_if<Status>(&found)) return reported(*failure);
  Watched& watched = std::get<Watched>(found);
  auto parsed = parseScript(watched.text);
  if (auto* bad = std::get_if<Status>(&parsed)) {
    bad->path = watched.name;
    return reported(*bad);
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
  if (const auto* failure = std::get_if<Status>(&found)) return reported(*failure);
  const SubmitOutcome outcome =
      submitGame(*settings.submitUrl, *settings.submitName, std::get<Watched>(found).text);
  if (outcome.status != 0) return reported(Status::message(outcome.message, outcome.status));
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
  if (const auto* failure = std::get_if<Status>(&started)) {
    std::fprintf(stderr, "ringhunt: %s; the game goes on without keeping it\n",
                 describe(*failure).c_str());
    return nullptr;
  }
  return std::move(std::get<std::unique_ptr<GameKeeper>>(started));
}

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
  WindowHost host(options);
  const Session* running = nullptr;
  GameKeeper::Settings keeping;
  keeping.ticks = [&running] { return running != nullptr ? running->ticksSinceStart() : 0; };
  keeping.ranked = [&host](const std::string& rank, int score) {
    const std::string points = pointsText(score);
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
      if (Status kept = keeper->displayOpened(); !kept.ok()) {
        std::fprintf(stderr, "ringhunt: %s; the game goes on without keeping it\n",
                     describe(kept).c_str());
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
  if (keeper && keeper->path() && !keeper->failure().ok())
    report(stderr, "ringhunt", keeper->failure());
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
