// The first run records copies and marks; a seek takes up the nearest copy before the tick
// on a scripted host resumed there, or starts again from the beginning.
#include "hosts/viewer/timeline.h"

#include <algorithm>
#include <optional>

#include "game/program.h"
#include "hosts/scripted/scripted_host.h"
#include "platform/layer.h"

namespace ringhunt {

// What a run needs to be taken up between two frames: the layer's records, the game's
// state, and where the clock and the script stand.
struct Timeline::Snapshot {
  std::uint64_t tick;
  std::size_t nextEvent;
  Screen screen;
  TextCursor text;
  KeyQueue keys;
  RandomSource random;
  bool displayOpen;
  GameState state;
};

// Watches the first run: takes the copies, notes the marks and the score.
class Timeline::Recorder final : public GameObserver {
 public:
  Recorder(Timeline& timeline, const ScriptedHost& host, const SharedScriptKeys& keys,
           std::optional<Layer>& layer)
      : timeline_(timeline), host_(host), keys_(keys), layer_(layer) {}

  // A game's first frame, and a frame that ends it (which does not wait), are first seen
  // in the picture of the tick after; a frame that waits is seen at the tick it waited for.
  void gameStarted(const GameState& state, const Screen&) override {
    timeline_.marks_.push_back({TimelineMark::Kind::kGameStart, host_.ticks() + 1, 0});
    score_ = state.score;
    note(host_.ticks() + 1, state.score);
  }
  void frameEnded(const GameState& state, FrameOutcome outcome, const Screen&) override {
    const bool goesOn = outcome == FrameOutcome::kContinue;
    const std::uint64_t seen = goesOn ? host_.ticks() : host_.ticks() + 1;
    if (state.score > score_)
      timeline_.marks_.push_back({TimelineMark::Kind::kKill, seen, state.score});
    if (outcome == FrameOutcome::kDied) {
      timeline_.marks_.push_back({TimelineMark::Kind::kDeath, seen, state.score});
    }
    if (outcome == FrameOutcome::kWon) {
      timeline_.marks_.push_back({TimelineMark::Kind::kWin, seen, state.score});
    }
    score_ = state.score;
    note(seen, state.score);
    if (!goesOn) return;
    const std::uint64_t tick = host_.ticks();
    const auto& snapshots = timeline_.snapshots_;
    if (!snapshots.empty() && tick < snapshots.back().tick + timeline_.snapshotTicks_) return;
    const Layer& layer = *layer_;
    timeline_.snapshots_.push_back({tick, keys_.next(), layer.screen, layer.text, layer.keys,
                                    layer.random, layer.displayOpen, state});
  }

 private:
  void note(std::uint64_t tick, int score) {
    auto& scores = timeline_.scores_;
    if (scores.empty() || scores.back().score != score) scores.push_back({tick, score});
  }

  Timeline& timeline_;
  const ScriptedHost& host_;
  const SharedScriptKeys& keys_;
  std::optional<Layer>& layer_;
  int score_ = 0;
};

Timeline::Timeline(Script script, std::uint64_t cutShortAt, std::uint64_t snapshotTicks)
    : events_(std::move(script.events)),
      startTick_(script.startTick.value_or(0)),
      snapshotTicks_(std::max<std::uint64_t>({snapshotTicks, cutShortAt / kMostSnapshots, 1})) {
  runTo(cutShortAt, nullptr, true);
}

Timeline::~Timeline() = default;

std::size_t Timeline::snapshots() const { return snapshots_.size(); }

int Timeline::scoreAt(std::uint64_t tick) const {
  const auto after =
      std::upper_bound(scores_.begin(), scores_.end(), tick,
                       [](std::uint64_t t, const ScoreChange& c) { return t < c.tick; });
  return after == scores_.begin() ? 0 : std::prev(after)->score;
}

void Timeline::runTo(std::uint64_t tick, const Snapshot* from, bool record) {
  SharedScriptKeys keys(events_, from != nullptr ? from->nextEvent : 0);
  std::optional<ScriptedHost> host;
  if (from != nullptr) {
    host.emplace(keys, startTick_, tick, ScriptedHost::Resumed{from->tick});
  } else {
    host.emplace(keys, startTick_, tick);
  }
  std::optional<Layer> layer;
  Recorder recorder(*this, *host, keys, layer);
  GameObserver unobserved;
  GameObserver& observer = record ? static_cast<GameObserver&>(recorder) : unobserved;
  bool reachedTick = false;
  try {
    if (from == nullptr) {
      runProgramToEnd(*host, layer, observer);
    } else {
      GameState state = from->state;
      runToEnd(*host, layer, [&](Layer& built) {
        built.screen = from->screen;
        built.text = from->text;
        built.keys = from->keys;
        built.random = from->random;
        built.displayOpen = from->displayOpen;
        resumeProgram(built, state, observer);
      });
    }
  } catch (const TickLimitReached&) {
    reachedTick = true;
  }
  if (record) {
    ended_ = !reachedTick;
    endTick_ = reachedTick ? tick : host->ticks();
  }
  // Before the layer exists (tick 0) the buffer is all black, as the replay's is.
  if (layer) {
    picture_ = layer->screen;
  } else {
    picture_ = Screen{};
  }
  pictureTick_ = record ? endTick_ : tick;
}

const Screen& Timeline::pictureAt(std::uint64_t tick) {
  tick = std::min(tick, endTick_);
  if (tick == pictureTick_) return picture_;
  // The end of a program that ended is the picture it left, which a run stopped one tick
  // later shows.
  const std::uint64_t stop = tick == endTick_ && ended_ ? endTick_ + 1 : tick;
  // The last copy taken before the stop: a copy at T stands for every stop after T.
  const auto after =
      std::lower_bound(snapshots_.begin(), snapshots_.end(), stop,
                       [](const Snapshot& s, std::uint64_t t) { return s.tick < t; });
  const Snapshot* from = after == snapshots_.begin() ? nullptr : &*std::prev(after);
  runTo(stop, from, false);
  pictureTick_ = tick;
  return picture_;
}

}  // namespace ringhunt
