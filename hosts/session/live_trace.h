// The trace of a session played on any host, the replay tool's scripted one included: a
// frame line after each frame and the closing "end T" or "limit T", ticks read from the
// session's one count, so a live game's trace and its replay's are the same by construction.
#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "formats/trace.h"
#include "game/program.h"
#include "hosts/session/session_clock.h"
#include "platform/host.h"
#include "platform/layer.h"

namespace ringhunt {

// How a session's trace and recording close for a program that ended as `ended`: only the
// program's own end with status 0 is an end a replay reaches too. A closed window, a signal,
// Esc during a playback end the game from the host, and a fatal error ends it where a
// replay would not (no display) or where a replay stopped a tick later shows the same
// frames; all of these are cut short.
enum class Closing : std::uint8_t { kEnd, kCutShort };
Closing closingFor(const ProgramEnd& ended);

// Shown the frames as the game's observer; the ticks come from the session's count.
class LiveTrace final : public GameObserver {
 public:
  // `line` receives each trace line, without its line feed, as it happens.
  LiveTrace(const TickCount& count, std::function<void(std::string_view)> line);

  // The closing line for a program that ended as `ended` (closingFor).
  void close(const ProgramEnd& ended);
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
  const TickCount& count_;
  std::function<void(std::string_view)> line_;
  FrameTracer frames_;
};

// The one way a trace is run: the program over `host` with the session's ticks counted on
// `count` (runCounted), `trace`, when given, shown every game and frame before `also`, and
// the trace's closing line chosen from how the program ended. Anything thrown through the
// run (the scripted host's tick limit, a failed write) leaves the trace to the caller.
ProgramEnd runTraced(Host& host, TickCount& count, std::optional<Layer>& layer, LiveTrace* trace,
                     GameObserver* also = nullptr,
                     const std::function<void(std::uint64_t)>& ticksCounted = nullptr,
                     const ProgramOnLayer& program = nullptr);

}  // namespace ringhunt
