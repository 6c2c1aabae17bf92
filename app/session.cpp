// The stack of a session: the layer over the display's watch over the recorder over the trace
// over the playback over the host, so the recorder sees the playback's key-downs as the
// player's.
#include "app/session.h"

#include <memory>
#include <utility>

#include "app/version.h"
#include "game/program.h"
#include "hosts/session/key_recorder.h"
#include "hosts/session/live_trace.h"
#include "hosts/session/playback.h"
#include "hosts/session/relay_host.h"
#include "platform/layer.h"

namespace ringhunt {
namespace {

// Tells when the display first opens, which is when the session's files may replace what
// they held: a game that cannot open its window has not started.
class DisplayWatch final : public RelayHost {
 public:
  DisplayWatch(Host& inner, std::function<void()> opened)
      : RelayHost(inner), opened_(std::move(opened)) {}
  Status openDisplay(const Screen& screen) override {
    Status opened = RelayHost::openDisplay(screen);
    if (opened.ok() && opened_) std::exchange(opened_, nullptr)();
    return opened;
  }

 private:
  std::function<void()> opened_;
};

}  // namespace

struct Session::Stack {
  Host* top;
  std::unique_ptr<Playback> playback;
  std::unique_ptr<LiveTrace> trace;
  std::unique_ptr<KeyRecorder> recorder;
  std::unique_ptr<DisplayWatch> watch;
  GameObserver* observer = nullptr;
  std::optional<Layer> layer;
};

Session::Session(Host& host, SessionExtras extras) : stack_(std::make_unique<Stack>()) {
  Stack& s = *stack_;
  s.top = &host;
  s.observer = extras.observer;
  if (extras.playback) {
    s.top = (s.playback = std::make_unique<Playback>(*s.top, std::move(*extras.playback))).get();
  }
  if (extras.traceLine) {
    s.top = (s.trace = std::make_unique<LiveTrace>(*s.top, std::move(extras.traceLine))).get();
  }
  if (extras.recordingLine) {
    s.top = (s.recorder =
                 std::make_unique<KeyRecorder>(*s.top, kVersion, std::move(extras.recordingLine)))
                .get();
  }
  if (extras.displayOpened) {
    s.top =
        (s.watch = std::make_unique<DisplayWatch>(*s.top, std::move(extras.displayOpened))).get();
  }
}

Session::~Session() = default;

int Session::run() {
  Stack& s = *stack_;
  ObserverList observers;
  if (s.trace) observers.add(*s.trace);
  if (s.observer != nullptr) observers.add(*s.observer);
  ProgramEnd ended{};
  try {
    ended = runProgramToEnd(*s.top, s.layer, observers);
  } catch (...) {
    cutShort();
    throw;
  }
  // Only the program's own end, with status 0, closes the trace with its end: a closed
  // window, a signal or Esc during a playback end the game from the host, and a fatal error
  // is no end the replay can reach.
  if (ended.by == EndedBy::kProgram && ended.status == 0) {
    closed_ = true;
    if (s.trace) s.trace->end();
  } else {
    cutShort();
  }
  return ended.status;
}

void Session::cutShort() {
  if (closed_) return;
  closed_ = true;
  if (stack_->trace) stack_->trace->cutShort();
  if (stack_->recorder) stack_->recorder->cutShort();
}

std::uint64_t Session::ticksSinceStart() const {
  return stack_->recorder ? stack_->recorder->ticksSinceStart() : 0;
}

int runSession(Host& host, SessionExtras extras) { return Session(host, std::move(extras)).run(); }

}  // namespace ringhunt
