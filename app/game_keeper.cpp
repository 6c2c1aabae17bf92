// The keeper's file and its games: the held file written a line at a time, the crashed files
// closed, the rank told and the keep rule applied when a game ends.
#include "app/game_keeper.h"

#include "formats/recording.h"
#include "formats/script.h"
#include "platform/quoted.h"

namespace ringhunt {

KeptPlaces KeptPlaces::inside(const std::string& dataFolder) {
  return {pathInside(dataFolder, "games"), pathInside(dataFolder, "games.cache")};
}

namespace {

// A recording whose last line a power cut left unfinished: that line goes, as the keys of
// the last moment do, and the rest is closed at the tick it proves. Only when what is left
// is a script; anything else stays as it is, listed as unreadable.
bool mendTorn(const std::string& path) {
  auto bytes = readSmallRegularFile(path, kLargestKeptFile);
  if (bytes.index() != 0) return false;
  const std::string& text = std::get<0>(bytes);
  const std::size_t whole = text.rfind('\n') + 1;  // 0 when no line is whole
  const std::string_view kept(text.data(), whole);
  auto parsed = parseScript(kept);
  if (!std::holds_alternative<Script>(parsed)) return false;
  auto taken = HeldFile::takeOver(path);
  auto* held = std::get_if<HeldFile>(&taken);
  return held != nullptr && held->truncate(whole).ok() &&
         held->write(recordingCutShort(provedTick(kept, std::get<Script>(parsed))) + "\n").ok() &&
         held->sync().ok();
}

}  // namespace

std::vector<std::string> closeAbandoned(const KeptFolder& folder, const std::string& games) {
  std::vector<std::string> closed;
  for (const std::string& name : folder.torn) {
    if (mendTorn(pathInside(games, name))) closed.push_back(name);
  }
  for (const auto& [name, file] : folder.files) {
    if (!file.ours || file.summary.closed) continue;
    auto taken = HeldFile::takeOver(pathInside(games, name));
    auto* held = std::get_if<HeldFile>(&taken);
    if (held == nullptr) continue;  // held by a run still going, or not ours to write
    if (held->write(recordingCutShort(file.summary.stopTick) + "\n").ok() && held->sync().ok()) {
      closed.push_back(name);
    }
  }
  return closed;
}

std::variant<std::unique_ptr<GameKeeper>, Status> GameKeeper::start(Settings settings) {
  const auto cannotKeep = [&settings](const Status& failure) {
    return Status::failed("keep games in", settings.places.games, failure.reason);
  };
  if (Status made = makeFolders(settings.places.games); !made.ok()) return cannotKeep(made);
  auto listed = listKeptGames({settings.places.games, settings.places.cache, settings.version, {}});
  if (auto* failure = std::get_if<Status>(&listed)) return cannotKeep(*failure);
  closeAbandoned(std::get<KeptFolder>(listed), settings.places.games);
  return std::unique_ptr<GameKeeper>(new GameKeeper(std::move(settings)));
}

void GameKeeper::line(std::string_view text) {
  if (!failure_.ok()) return;
  std::string bytes(text);
  bytes += '\n';
  if (!opened_) {
    held_ += bytes;
    return;
  }
  write(bytes);
}

Status GameKeeper::displayOpened() {
  opened_ = true;
  const auto now = std::chrono::floor<std::chrono::seconds>(settings_.now());
  // Two runs started within one second take the next suffix; the name is claimed, never
  // reused.
  for (int attempt = 1; attempt <= 100 && !file_ && failure_.ok(); ++attempt) {
    const std::string name = keptFileName(now, attempt);
    const std::string path = pathInside(settings_.places.games, name);
    auto created = HeldFile::create(path);
    if (auto* held = std::get_if<HeldFile>(&created)) {
      file_.emplace(std::move(*held));
      name_ = name;
      path_ = path;
    } else if (const Status& failure = std::get<Status>(created);
               failure.kind != Status::Kind::kExists) {
      failure_ = Status::failed("keep the game in", path, failure.reason);
    }
  }
  if (!file_ && failure_.ok()) {
    failure_ = Status::failed("keep the game", {}, "every name of this second is taken");
  }
  if (!failure_.ok()) return failure_;
  write(std::exchange(held_, {}));
  return {};
}

void GameKeeper::write(std::string_view bytes) {
  if (!file_ || !failure_.ok() || bytes.empty()) return;
  if (Status written = file_->write(bytes); !written.ok()) {
    failure_ = Status::failed("keep the game in", *path_, written.reason);
    return;
  }
  unsynced_ = true;
  syncIfDue();
}

void GameKeeper::syncIfDue() {
  if (!unsynced_ || !file_ || !failure_.ok()) return;
  const auto now = std::chrono::steady_clock::now();
  if (now - lastSync_ < std::chrono::seconds(1)) return;
  lastSync_ = now;
  unsynced_ = false;
  if (Status synced = file_->sync(); !synced.ok()) {
    failure_ = Status::failed("keep the game in", *path_, synced.reason);
  }
}

void GameKeeper::gameStarted(const GameState&, const Screen&) {
  played_.games.push_back({settings_.ticks(), 0, 0, true});
}

void GameKeeper::frameEnded(const GameState& state, FrameOutcome outcome, const Screen&) {
  // Each frame is a chance to put the last keys on the disk, even when no key comes.
  syncIfDue();
  if (played_.games.empty()) return;
  KeptGame& game = played_.games.back();
  game.score = state.score;
  game.ticks = settings_.ticks() - game.firstTick;
  if (outcome == FrameOutcome::kContinue) return;
  game.cutShort = false;
  gameEnded();
}

void GameKeeper::gameEnded() {
  if (!name_ || !failure_.ok()) return;
  unsynced_ = true;
  lastSync_ = {};
  syncIfDue();
  KeptListingOptions listing{settings_.places.games, settings_.places.cache, settings_.version,
                             std::make_pair(*name_, played_)};
  auto listed = listKeptGames(listing);
  auto* folder = std::get_if<KeptFolder>(&listed);
  if (folder == nullptr) return;
  const int game = static_cast<int>(played_.games.size());
  for (const KeptRow& row : folder->rows) {
    if (row.name != *name_ || row.game != game) continue;
    if (settings_.ranked) {
      settings_.ranked(rankMessage(row.rank, folder->rows.size()), row.played.score);
    }
    break;
  }
  for (const std::string& name : filesNotKept(*folder, settings_.keep, *name_)) {
    const std::string path = pathInside(settings_.places.games, name);
    if (!HeldFile::heldElsewhere(path)) removeKeptFile(path);
  }
}

}  // namespace ringhunt
