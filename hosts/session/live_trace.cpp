// Trace lines from the game's frames, at the ticks the host's waits counted.
#include "hosts/session/live_trace.h"

#include "formats/trace.h"

namespace ringhunt {

LiveTrace::LiveTrace(Host& inner, std::function<void(std::string_view)> line)
    : RelayHost(inner), line_(std::move(line)) {}

void LiveTrace::frameStarting() { frames_.starting(ticks()); }

void LiveTrace::frameEnded(const GameState& state, FrameOutcome outcome, const Screen& screen) {
  line_(frames_.line(state, outcome, screen));
}

void LiveTrace::end() { line_(closingTraceLine("end", ticks())); }

void LiveTrace::limit(std::uint64_t tick) { line_(closingTraceLine("limit", tick)); }

void LiveTrace::cutShort() { line_(closingLine()); }

std::string LiveTrace::closingLine() const { return closingTraceLine("limit", ticks() + 1); }

}  // namespace ringhunt
