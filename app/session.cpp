// The stack of a session: the layer over the display's watch over the recorder over the trace
// over the playback over the host, so the recorder sees the playback's key-downs as the
// player's.
#include "app/session.h"

#include <memory>
#include <utility>

#include "app/version.h"
#include "game/program.h"
#include "hosts/relay_host.h"
#include "hosts/session/key_recorder.h"
#include "hosts/session/live_trace.h"
#include "hosts/session/playback.h"
#include "platform/layer.h"

namespace ringhunt {
namespace {

// Tells when the display first opens, which is when the session's files may replace what
// they held: a game that cannot open its window has not started.
class DisplayWatch final : public RelayHost {
 public:
  DisplayWatch(Host& inner, std::function<void()> opened)
      : RelayHost(inner), opened_(std::move(opened)) {}
  std::optional<std::string> openDisplay(const Screen& screen) override {
    auto failure = RelayHost::openDisplay(screen);
    if (!failure && opened_) std::exchange(opened_, nullptr)();
    return failure;
  }

 private:
  std::function<void()> opened_;
};

}  // namespace

int runSession(Host& host, SessionExtras extras) {
  Host* top = &host;
  std::unique_ptr<Playback> playback;
  std::unique_ptr<LiveTrace> trace;
  std::unique_ptr<KeyRecorder> recorder;
  std::unique_ptr<DisplayWatch> watch;
  if (extras.playback) top = (playback = std::make_unique<Playback>(*top, *extras.playback)).get();
  if (extras.traceLine) top = (trace = std::make_unique<LiveTrace>(*top, extras.traceLine)).get();
  if (extras.recordingLine) {
    top = (recorder = std::make_unique<KeyRecorder>(*top, kVersion, extras.recordingLine)).get();
  }
  if (extras.displayOpened) {
    top = (watch = std::make_unique<DisplayWatch>(*top, std::move(extras.displayOpened))).get();
  }
  std::optional<Layer> layer;
  int status = 0;
  try {
    layer.emplace(*top);
    runProgram(*layer);
  } catch (const ProgramExit& exit) {
    status = exit.status;
  }
  if (status != 0) return status;
  if (trace) trace->end();
  // The program's own end gives the display back first; a closed window, a signal or Esc
  // during a playback leave it to the host.
  if (recorder && layer && layer->displayOpen) recorder->cutShort();
  return status;
}

}  // namespace ringhunt
