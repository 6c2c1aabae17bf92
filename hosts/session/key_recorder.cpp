// The recording's lines as the session goes.
#include "hosts/session/key_recorder.h"

#include "formats/recording.h"

namespace ringhunt {

KeyRecorder::KeyRecorder(Host& inner, const TickCount& count, std::string_view version,
                         std::function<void(std::string_view)> line)
    : RelayHost(inner), count_(count), version_(version), line_(std::move(line)) {}

KeyFate KeyRecorder::RecordingKeys::keyDown(const KeyDown& key) {
  held_.push_back(key);
  return layer_.keyDown(key);
}

KeyRecorder::RecordingKeys::~RecordingKeys() {
  recorder_.active_ = nullptr;
  if (std::uncaught_exceptions() > unwinding_) {
    recorder_.unwritten_.insert(recorder_.unwritten_.end(), held_.begin(), held_.end());
  } else if (!held_.empty()) {
    write(recorder_.ticksNow());
  }
}

void KeyRecorder::RecordingKeys::write(std::uint64_t tick) {
  for (const KeyDown& key : held_) recorder_.line_(recordingEvent(tick, key));
  held_.clear();
}

void KeyRecorder::programStarting(KeySink& keys) {
  // The header needs the start tick, which the host knows once it has started; key-downs
  // waiting at the start follow it, at tick 0.
  RecordingKeys recording(*this, keys);
  try {
    RelayHost::programStarting(recording);
  } catch (...) {
    recording.drop();  // a recording without its header would not replay
    throw;
  }
  line_(recordingHeader(tickOfDay(), version_));
  recording.write(0);
}

void KeyRecorder::collectKeyDowns(KeySink& keys) {
  RecordingKeys recording(*this, keys);
  RelayHost::collectKeyDowns(recording);
}

void KeyRecorder::holdEmptyPoll(KeySink& keys) {
  RecordingKeys recording(*this, keys);
  RelayHost::holdEmptyPoll(recording);
}

bool KeyRecorder::waitOneTick(KeySink& keys) {
  RecordingKeys recording(*this, keys);
  return RelayHost::waitOneTick(recording);
}

void KeyRecorder::cutShort() {
  for (const std::string& line : closingLines()) line_(line);
  unwritten_.clear();
}

std::vector<std::string> KeyRecorder::closingLines() const {
  // The frame in progress at the last tick never ended; a replay that stops on reaching
  // the next tick ends it neither, and ends every frame before it. Keys the game never
  // read, written at an earlier tick, would reach the replay's frames before it; so would
  // those of a host call still under way.
  const std::uint64_t cut = count_.ticks() + 1;
  std::vector<std::string> lines;
  for (const KeyDown& key : unwritten_) lines.push_back(recordingEvent(cut, key));
  if (active_ != nullptr) {
    for (const KeyDown& key : active_->held()) lines.push_back(recordingEvent(cut, key));
  }
  lines.push_back(recordingCutShort(cut));
  return lines;
}

}  // namespace ringhunt
