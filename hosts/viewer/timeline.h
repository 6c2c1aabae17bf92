// A recording as a film: the picture at any tick is the one the replay tool shows when it
// stops there (ringhunt-replay --max-ticks N --screen), found by running the program again
// in virtual time from the nearest copy of the layer and the game state taken between two
// frames on the first run through. Also where the kills and deaths fall, and the score.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "formats/script.h"
#include "game/game_state.h"
#include "platform/keys.h"
#include "platform/random.h"
#include "platform/screen.h"
#include "platform/text.h"

namespace ringhunt {

struct TimelineMark {
  enum class Kind : std::uint8_t { kGameStart, kKill, kDeath, kWin };
  Kind kind;
  // The tick whose picture first shows it: the end of the frame it happened in.
  std::uint64_t tick;
  int score;  // after it
};

class Timeline {
 public:
  // Copies taken no closer than this many ticks apart: a seek replays at most about this
  // many ticks of play (a few microseconds each), and an hour of play keeps about 130
  // copies of 66 KB.
  static constexpr std::uint64_t kDefaultSnapshotTicks = 512;
  // At most about this many copies (17 MB): a longer recording takes them further apart.
  static constexpr std::uint64_t kMostSnapshots = 256;

  // Runs the recording through once, to the program's end or `cutShortAt`, the tick the
  // recording proves (its "# cut short at tick T", else the tick after its last key).
  Timeline(Script script, std::uint64_t cutShortAt,
           std::uint64_t snapshotTicks = kDefaultSnapshotTicks);
  ~Timeline();
  Timeline(const Timeline&) = delete;
  Timeline& operator=(const Timeline&) = delete;

  // The last tick worth showing: where the program ended, or the limit. pictureAt takes
  // ticks 0 to endTick().
  std::uint64_t endTick() const { return endTick_; }
  std::uint32_t startTick() const { return startTick_; }
  bool ended() const { return ended_; }
  const std::vector<TimelineMark>& marks() const { return marks_; }
  // The score the picture at `tick` shows (that of the last frame before it).
  int scoreAt(std::uint64_t tick) const;

  // The screen as the replay stopped at `tick` (at most endTick()) leaves it.
  const Screen& pictureAt(std::uint64_t tick);
  std::size_t snapshots() const;

 private:
  struct Snapshot;
  struct ScoreChange {
    std::uint64_t tick;
    int score;
  };
  class Recorder;

  void runTo(std::uint64_t tick, const Snapshot* from, bool record);

  ScriptEvents events_;
  std::uint32_t startTick_;
  std::uint64_t snapshotTicks_;
  std::uint64_t endTick_ = 0;
  bool ended_ = false;
  std::vector<Snapshot> snapshots_;
  std::vector<TimelineMark> marks_;
  std::vector<ScoreChange> scores_;
  Screen picture_;
  std::uint64_t pictureTick_ = UINT64_MAX;
};

}  // namespace ringhunt
