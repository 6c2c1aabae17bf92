// The stack of a session: the layer over the session's tick count over the display's watch
// over the recorder over the playback over the host, so the recorder sees the playback's
// key-downs as the player's; the trace watches the frames, on the same count.
#include "app/session.h"

#include <memory>
#include <utility>

#include "app/version.h"
#include "game/program.h"
#include "hosts/session/key_recorder.h"
#include "hosts/session/live_trace.h"
#include "hosts/session/playback.h"
#include "hosts/session/relay_host.h"
#include "hosts/session/session_clock.h"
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
  TickCount count;
  Host* top;
  std::unique_ptr<Playback> playback;
  std::unique_ptr<LiveTrace> trace;
  std::unique_ptr<KeyRecorder> recorder;
  std::unique_ptr<DisplayWatch> watch;
  GameObserver* observer = nullptr;
  ProgramOnLayer program;
  std::function<void(std::uint64_t)> ticksCounted;
  std::optional<Layer> layer;
};

Session::Session(Host& host, SessionExtras extras) : stack_(std::make_unique<Stack>()) {
  Stack& s = *stack_;
  s.top = &host;
  s.observer = extras.observer;
  s.program = std::move(extras.program);
  s.ticksCounted = std::move(extras.ticksCounted);
  if (extras.playback) {
    s.top = (s.playback = std::make_unique<Playback>(*s.top, s.count, std::move(*extras.playback)))
                .get();
  }
  if (extras.traceLine) {
    s.trace = std::make_unique<LiveTrace>(s.count, std::move(extras.traceLine));
  }
  if (extras.recordingLine) {
    s.top = (s.recorder = std::make_unique<KeyRecorder>(*s.top, s.count, kVersion,
                                                        std::move(extras.recordingLine)))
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
  ProgramEnd ended{};
  try {
    ended =
        runTraced(*s.top, s.count, s.layer, s.trace.get(), s.observer, s.ticksCounted, s.program);
  } catch (...) {
    cutShort();
    throw;
  }
  // The trace has its closing line by now; the recording closes by the same rule.
  closed_ = true;
  if (s.recorder && closingFor(ended) == Closing::kCutShort) s.recorder->cutShort();
  return ended.status;
}

void Session::cutShort() {
  if (closed_) return;
  closed_ = true;
  if (stack_->trace) stack_->trace->cutShort();
  if (stack_->recorder) stack_->recorder->cutShort();
}

Session::ClosingLines Session::closingLines() const {
  ClosingLines lines;
  if (closed_) return lines;
  if (stack_->recorder) lines.recording = stack_->recorder->closingLines();
  if (stack_->trace) lines.trace.push_back(stack_->trace->closingLine());
  return lines;
}

std::uint64_t Session::ticksSinceStart() const { return stack_->count.ticks(); }

int runSession(Host& host, SessionExtras extras) { return Session(host, std::move(extras)).run(); }

}  // namespace ringhunt
