// Delivering a recording's events on the live host's ticks, and the player's keys around it.
#include "hosts/session/playback.h"

namespace ringhunt {

// Feeds a recording to the layer as the session's ticks pass, while a filter on the host's
// keyboard swallows the player's keys until the last event is out.
Playback::Playback(Host& inner, const TickCount& count, ScriptEvents events)
    : RelayHost(inner), count_(count), events_(std::move(events)) {}

KeyFate Playback::PlayerKeys::keyDown(const KeyDown& key) {
  if (playback_.finished()) {
    passed_ = true;
    return layer_.keyDown(key);
  }
  // Only noted here: endOnEscape throws later, once the host beneath has returned.
  if (key.kind == KeyDown::Kind::kKey && key.key.is(kEscape)) playback_.escapePressed_ = true;
  return KeyFate::kNotQueued;
}

void Playback::programStarting(KeySink& keys) {
  PlayerKeys player(*this, keys);
  RelayHost::programStarting(player);
  // A literal 0, since the session's count is restarted only after this call returns.
  deliverDue(0, keys);
}

void Playback::collectKeyDowns(KeySink& keys) {
  PlayerKeys player(*this, keys);
  RelayHost::collectKeyDowns(player);
  endOnEscape();
}

void Playback::holdEmptyPoll(KeySink& keys) {
  PlayerKeys player(*this, keys);
  RelayHost::holdEmptyPoll(player);
  endOnEscape();
  deliverDueNow(keys);
}

bool Playback::waitOneTick(KeySink& keys) {
  PlayerKeys player(*this, keys);
  RelayHost::waitOneTick(player);
  endOnEscape();
  // The count has not moved yet: at 7, with the clock one tick on, this hands over the events due
  // by 8.
  const bool delivered = deliverDueNow(keys);
  return delivered || player.passed();
}

bool Playback::deliverDue(std::uint64_t tick, KeySink& keys) {
  return ringhunt::deliverDue(events_, next_, tick, keys);
}

void Playback::endOnEscape() {
  if (!escapePressed_) return;
  RelayHost::closeDisplay();
  throw ProgramExit{0, EndedBy::kHost};
}

}  // namespace ringhunt
