// The trace of a session played on any host, the replay tool's scripted one included: a
// frame line after each frame and the closing "end T" or "limit T", ticks counted by the
// rules clock, so a live game's trace and its replay's are the same by construction.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "formats/trace.h"
#include "game/program.h"
#include "hosts/session/relay_host.h"

namespace ringhunt {

// Stacked over the host to count the ticks, and shown the frames as the game's observer.
class LiveTrace final : public RelayHost, public GameObserver {
 public:
  // `line` receives each trace line, without its line feed, as it happens.
  LiveTrace(Host& inner, std::function<void(std::string_view)> line);

  // "end T" at the tick the program ended through its own end.
  void end();
  // "limit T": the run stopped as the clock would reach tick T (the scripted host's limit).
  void limit(std::uint64_t tick);
  // "limit T" for a game ended otherwise (a closed window, a signal, a lost display), T the
  // tick after the last one the game reached: the last line of the replay stopped there
  // (--max-ticks T), which gives the same frames.
  void cutShort();
  // The line cutShort would write now, the game going on.
  std::string closingLine() const;

  void frameStarting() override;
  void frameEnded(const GameState& state, FrameOutcome outcome, const Screen& screen) override;

 private:
  std::function<void(std::string_view)> line_;
  FrameTracer frames_;
};

}  // namespace ringhunt
