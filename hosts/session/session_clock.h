// A session's one tick count, since program start by the rules clock, and the relay that
// keeps it just beneath the layer: the recording, the trace, the playback and the page all
// read this count, so they cannot disagree on a tick.
#pragma once
#include <cstdint>
#include <functional>
#include <optional>

#include "game/program.h"
#include "platform/host.h"
#include "platform/layer.h"

namespace ringhunt {

// Ticks counted from the rules clock: a wait counts at most one tick, so each change of the
// tick of day, midnight's fall back to 0 included, is one tick.
class TickCount {
 public:
  void start(std::uint32_t tickOfDay) { last_ = tickOfDay; }
  // Called after every wait with the rules clock as it then stands.
  void observe(std::uint32_t tickOfDay) {
    ticks_ += sinceLast(tickOfDay);
    last_ = tickOfDay;
  }
  // As the last observed wait left it.
  std::uint64_t ticks() const { return ticks_; }
  // With the rules clock at `tickOfDay`: a piece inside a host call reads here the tick a
  // wait beneath it counted, before that wait is back with the game.
  std::uint64_t ticksAt(std::uint32_t tickOfDay) const { return ticks_ + sinceLast(tickOfDay); }

 private:
  std::uint32_t sinceLast(std::uint32_t tickOfDay) const {
    return (tickOfDay + kTicksPerDay - last_) % kTicksPerDay;
  }
  std::uint32_t last_ = 0;
  std::uint64_t ticks_ = 0;
};

// The program on a layer built over `host` (the top of a session's stack), its ticks counted
// on `count` as each wait returns to the game: a wait that ends the program never returns,
// so a tick it counted beneath is no tick of the game's. `ticksCounted`, when set, hears the
// count once the program has started (0) and each time it moves on. Otherwise as
// runProgramToEnd; the layer stays in `layer` for its screen only, since the relay its host
// refers to ends with this call.
// What runs on the layer in place of the game, when given: a program of the page's fatal
// error test, which leaves as the game does, through endProgram or a fatal error.
using ProgramOnLayer = std::function<void(Layer&, GameObserver&)>;

ProgramEnd runCounted(Host& host, TickCount& count, std::optional<Layer>& layer,
                      GameObserver& observer,
                      const std::function<void(std::uint64_t)>& ticksCounted = nullptr,
                      const ProgramOnLayer& program = nullptr);

}  // namespace ringhunt
