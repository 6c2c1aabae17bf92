// The trace of a run: one line per frame, "frame F T X Y H S D O CRC", and the closing
// "end T" or "limit T". The window, the page and the replay tool write it in exactly this
// form, so a live game's trace and its replay's can be compared whole.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "game/game_state.h"

namespace ringhunt {

struct Screen;

// The CRC-32 of zlib and PNG over the 64,000 screen bytes, row by row from the top.
std::uint32_t screenCrc(const Screen& screen);

// "frame F T X Y H S D O CRC" without its line feed: F counts frames from 1 across games,
// T is the tick (since program start) at which the frame began; X Y H S D are the ring's
// centre, its health, the score and the direction (0 to 4) the frame left in `state`, and
// O the outcome's letter: C (the game goes on), W (won) or D (died).
std::string frameTraceLine(std::uint64_t frameNumber, std::uint64_t startTick,
                           const GameState& state, FrameOutcome outcome, std::uint32_t crc);

// The numbering of a run's frame lines: each frame's number and the tick it began at.
class FrameTracer {
 public:
  // At a frame's start, `tick` the ticks since program start.
  void starting(std::uint64_t tick) {
    ++frameNumber_;
    frameStartTick_ = tick;
  }
  // The frame line of the frame that started last, as it left `state` and `screen`.
  std::string line(const GameState& state, FrameOutcome outcome, const Screen& screen) const;

 private:
  std::uint64_t frameNumber_ = 0;
  std::uint64_t frameStartTick_ = 0;
};

// "end T" or "limit T" without its line feed.
std::string closingTraceLine(std::string_view word, std::uint64_t tick);

}  // namespace ringhunt
