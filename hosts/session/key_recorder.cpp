// The recording's lines as the session goes.
#include "hosts/session/key_recorder.h"

#include "formats/recording.h"

namespace ringhunt {

KeyRecorder::KeyRecorder(Host& inner, std::string_view version,
                         std::function<void(std::string_view)> line)
    : RelayHost(inner), version_(version), line_(std::move(line)) {}

void KeyRecorder::programStarting(KeySink& keys) {
  // The header needs the start tick, which the host knows once it has started; key-downs
  // waiting at the start follow it.
  holding_ = true;
  RelayHost::programStarting(keys);
  line_(recordingHeader(tickOfDay(), version_));
  writeHeld(ticks());
}

void KeyRecorder::collectKeyDowns(KeySink& keys) {
  const HandOver handOver(*this);
  RelayHost::collectKeyDowns(keys);
}

void KeyRecorder::holdEmptyPoll(KeySink& keys) {
  const HandOver handOver(*this);
  RelayHost::holdEmptyPoll(keys);
}

bool KeyRecorder::waitOneTick(KeySink& keys) {
  const HandOver handOver(*this);
  return RelayHost::waitOneTick(keys);
}

void KeyRecorder::keyDownTaken(const KeyDown& key, KeyFate fate) {
  // Written whatever its fate: the replay works the fate out again.
  if (holding_) {
    held_.push_back(key);
  } else {
    line_(recordingEvent(ticks(), key));
  }
  RelayHost::keyDownTaken(key, fate);
}

void KeyRecorder::writeHeld(std::uint64_t tick) {
  holding_ = false;
  for (const KeyDown& key : held_) line_(recordingEvent(tick, key));
  held_.clear();
}

void KeyRecorder::cutShort() {
  // The frame in progress at the last tick never ended; a replay that stops on reaching
  // the next tick ends it neither, and ends every frame before it. Keys the game never
  // read, written at an earlier tick, would reach the replay's frames before it.
  const std::uint64_t cut = ticks() + 1;
  writeHeld(cut);
  line_(recordingCutShort(cut));
}

}  // namespace ringhunt
