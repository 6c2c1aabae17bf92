// Plays a recording on a live host: the events of each tick go to the layer when the rules
// clock counts that tick, as the replay tool delivers them. Until the last event the
// player's keys are ignored, but Esc ends the program at once; after it the keyboard is
// the player's again.
#pragma once
#include <cstddef>
#include <vector>

#include "formats/script.h"
#include "hosts/session/relay_host.h"
#include "hosts/session/session_clock.h"

namespace ringhunt {

class Playback final : public RelayHost {
 public:
  // The events go out by the session's `count`.
  Playback(Host& inner, const TickCount& count, ScriptEvents events);

  // True once every event of the recording has been handed over.
  bool finished() const { return next_ == events_.size(); }

  void programStarting(KeySink& keys) override;
  void collectKeyDowns(KeySink& keys) override;
  void holdEmptyPoll(KeySink& keys) override;
  bool waitOneTick(KeySink& keys) override;

 private:
  // Stands between the host's keyboard and the layer while the recording plays.
  class PlayerKeys final : public KeySink {
   public:
    PlayerKeys(Playback& playback, KeySink& layer) : playback_(playback), layer_(layer) {}
    KeyFate keyDown(const KeyDown& key) override;
    bool passed() const { return passed_; }

   private:
    Playback& playback_;
    KeySink& layer_;
    bool passed_ = false;
  };

  // Hands over the events due by `tick`; true when there were any.
  bool deliverDue(std::uint64_t tick, KeySink& keys);
  // Those due by the tick the wait beneath has just counted.
  bool deliverDueNow(KeySink& keys) { return deliverDue(count_.ticksAt(tickOfDay()), keys); }
  // Ends the program when the player pressed Esc during the recording.
  void endOnEscape();

  const TickCount& count_;
  ScriptEvents events_;
  std::size_t next_ = 0;
  bool escapePressed_ = false;
};

}  // namespace ringhunt
