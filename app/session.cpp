// The stack of a session: the layer over the recorder over the trace over the playback over
// the host, so the recorder sees the playback's key-downs as the player's.
#include "app/session.h"

#include <memory>

#include "app/version.h"
#include "game/program.h"
#include "hosts/session/key_recorder.h"
#include "hosts/session/live_trace.h"
#include "hosts/session/playback.h"
#include "platform/layer.h"

namespace ringhunt {

int runSession(Host& host, SessionExtras extras) {
  Host* top = &host;
  std::unique_ptr<Playback> playback;
  std::unique_ptr<LiveTrace> trace;
  std::unique_ptr<KeyRecorder> recorder;
  if (extras.playback) top = (playback = std::make_unique<Playback>(*top, *extras.playback)).get();
  if (extras.traceLine) top = (trace = std::make_unique<LiveTrace>(*top, extras.traceLine)).get();
  if (extras.recordingLine) {
    top = (recorder = std::make_unique<KeyRecorder>(*top, kVersion, extras.recordingLine)).get();
  }
  ObserverList observers;
  if (trace) observers.add(*trace);
  if (extras.observer != nullptr) observers.add(*extras.observer);
  std::optional<Layer> layer;
  const ProgramEnd ended = runProgramToEnd(*top, layer, observers);
  if (ended.status != 0) return ended.status;
  if (trace) trace->end();
  // A closed window, a signal or Esc during a playback end the game before the program's
  // end; a host that ended the program before it started left nothing to replay.
  if (recorder && layer && ended.by == EndedBy::kHost) recorder->cutShort();
  return ended.status;
}

}  // namespace ringhunt
