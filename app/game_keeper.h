// Keeps every session's recording in the games folder without being asked: the file is made
// when the window opens, written line by line as the game goes (each line reaches the system
// at once, and the disk within a second), held under a lock so that no other run takes it
// for abandoned. At start it closes what a crashed run left open, at the tick the file
// proves; at each game's end it tells the game's rank and applies the keep rule.
#pragma once
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "app/kept_games.h"
#include "game/program.h"
#include "hosts/native/games_folder.h"

namespace ringhunt {

// The best this many games and the latest this many files are kept, by default.
inline constexpr int kDefaultKeep = 100;

// The data folder's two places: the recordings and the table's cache.
struct KeptPlaces {
  std::string games;
  std::string cache;
  static KeptPlaces inside(const std::string& dataFolder);
};

class GameKeeper final : public GameObserver {
 public:
  struct Settings {
    KeptPlaces places;
    int keep = kDefaultKeep;
    std::string version;  // the program's
    // Ticks since program start, for the games this run plays.
    std::function<std::uint64_t()> ticks;
    // Told after each game: its rank among the kept games, as rankMessage says it, and its
    // score.
    std::function<void(const std::string& rank, int score)> ranked;
    // Now, for the file's name.
    std::function<std::chrono::system_clock::time_point()> now = [] {
      return std::chrono::system_clock::now();
    };
  };

  // Makes the games folder and closes the files earlier runs left open; the one-line reason
  // when the folder cannot be had (the game then goes on without keeping).
  static std::variant<std::unique_ptr<GameKeeper>, Status> start(Settings settings);

  // A line of the recording, without its line feed. Held until the display opens.
  void line(std::string_view text);
  // The game is under way: the file is made and what was held is written. The one-line
  // reason when it cannot be (nothing more is kept this run).
  Status displayOpened();
  // The file's whole path, once made.
  const std::optional<std::string>& path() const { return path_; }
  // Why writing stopped, once it has (reported once by the caller).
  const Status& failure() const { return failure_; }

  void gameStarted(const GameState& state, const Screen& screen) override;
  void frameEnded(const GameState& state, FrameOutcome outcome, const Screen& screen) override;

 private:
  explicit GameKeeper(Settings settings) : settings_(std::move(settings)) {}
  void write(std::string_view bytes);
  void syncIfDue();
  void gameEnded();

  Settings settings_;
  std::optional<HeldFile> file_;
  std::optional<std::string> path_, name_;
  Status failure_;
  std::string held_;
  bool opened_ = false;
  bool unsynced_ = false;
  std::chrono::steady_clock::time_point lastSync_ = std::chrono::steady_clock::now();
  RecordingSummary played_;
};

// Closes the recordings of `folder` that no run holds and whose replay neither ends nor is
// told where it was cut short, with "# cut short at tick T" at the tick the file proves; the
// files closed, by name.
std::vector<std::string> closeAbandoned(const KeptFolder& folder, const std::string& games);

}  // namespace ringhunt
