// Trace lines from the game's frames, at the ticks the session counted.
#include "hosts/session/live_trace.h"

#include "formats/trace.h"

namespace ringhunt {

// Turns the frames a game shows its observer into trace lines and finishes them with one closing
// line. frameStarting hands the tracer the session's tick, frameEnded writes the line, and close
// picks the ending once the run has returned. Status 0 is not enough for "end": Esc during a
// playback also exits with 0, but by the host, and is cut short.
Closing closingFor(const ProgramEnd& ended) {
  return ended.by == EndedBy::kProgram && ended.status == 0 ? Closing::kEnd : Closing::kCutShort;
}

LiveTrace::LiveTrace(const TickCount& count, std::function<void(std::string_view)> line)
    : count_(count), line_(std::move(line)) {}

void LiveTrace::frameStarting() { frames_.starting(count_.ticks()); }

void LiveTrace::frameEnded(const GameState& state, FrameOutcome outcome, const Screen& screen) {
  line_(frames_.line(state, outcome, screen));
}

void LiveTrace::close(const ProgramEnd& ended) {
  switch (closingFor(ended)) {
    case Closing::kEnd:
      line_(closingTraceLine("end", count_.ticks()));
      break;
    case Closing::kCutShort:
      cutShort();
      break;
  }
}

void LiveTrace::limit(std::uint64_t tick) { line_(closingTraceLine("limit", tick)); }

void LiveTrace::cutShort() { line_(closingLine()); }

// A game that last reached tick 41 closes with limit 42, so a replay still plays what happened at
// 41.
std::string LiveTrace::closingLine() const { return closingTraceLine("limit", count_.ticks() + 1); }

ProgramEnd runTraced(Host& host, TickCount& count, std::optional<Layer>& layer, LiveTrace* trace,
                     GameObserver* also, const std::function<void(std::uint64_t)>& ticksCounted,
                     const ProgramOnLayer& program) {
  ObserverList observers;
  if (trace != nullptr) observers.add(*trace);
  if (also != nullptr) observers.add(*also);
  const ProgramEnd ended = runCounted(host, count, layer, observers, ticksCounted, program);
  // runCounted restarts the count as the program starts, so the closing tick belongs to this run
  // alone.
  if (trace != nullptr) trace->close(ended);
  return ended;
}

}  // namespace ringhunt
