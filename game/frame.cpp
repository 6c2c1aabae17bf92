// One frame in its order: erase and move the ring, draw the score bar (a win ends the frame
// there), the hunters' turns (a death ends it there), then the paced wait that redraws the
// ring and reads the keys.
#include "game/frame.h"

#include <cmath>

#include "game/hunters.h"
#include "platform/clock.h"
#include "platform/keyboard.h"
#include "platform/layer.h"

namespace ringhunt {
namespace {

constexpr float kFrameLength = 0.03f;
constexpr std::int16_t kRingLeftBound = 5, kRingTopBound = 5;
constexpr std::int16_t kRingRightBound = 315;
// The centre may go 16 lines below the last screen line, where the ring is clipped away
// entirely and the hunters still chase it.
constexpr std::int16_t kRingBottomBound = 215;

void moveRing(GameState& state) {
  switch (state.direction) {
    case Direction::kLeft:
      if (state.ringX > kRingLeftBound) --state.ringX;
      break;
    case Direction::kUp:
      if (state.ringY > kRingTopBound) --state.ringY;
      break;
    case Direction::kRight:
      if (state.ringX < kRingRightBound) ++state.ringX;
      break;
    case Direction::kDown:
      if (state.ringY < kRingBottomBound) ++state.ringY;
      break;
    case Direction::kStop:
      break;
  }
}

void actOnKey(GameState& state, Layer& layer, const KeyString& key) {
  if (key.length != 1) return;
  switch (key.bytes[0]) {
    case kEscape:
      endProgram(layer);
    case '4':
      state.direction = Direction::kLeft;
      break;
    case '6':
      state.direction = Direction::kRight;
      break;
    case '8':
      state.direction = Direction::kUp;
      break;
    case '2':
      state.direction = Direction::kDown;
      break;
    case '5':
      state.direction = Direction::kStop;
      break;
    default:
      break;
  }
}

}  // namespace

void startGame(GameState& state, Layer& layer) {
  state.ringX = static_cast<std::int16_t>(5 + randomBelow(layer.random, 310));
  state.ringY = static_cast<std::int16_t>(5 + randomBelow(layer.random, 190));
  state.health = kStartingHealth;
  state.score = 0;
  state.direction = Direction::kStop;
}

std::int16_t ringColour(std::int16_t health) { return static_cast<std::int16_t>(health / 3 + 1); }

std::int16_t barColour(std::int16_t score) {
  return static_cast<std::int16_t>(std::nearbyint(score * 15.0 / 95.0 + 1.0));
}

FrameOutcome runFrame(GameState& state, Layer& layer) {
  const float frameStart = clockSeconds(layer);
  state.frameDeadline = static_cast<float>(static_cast<double>(frameStart) + kFrameLength);

  drawRing(layer.screen, state.ringX, state.ringY, 0);
  moveRing(state);
  drawLine(layer.screen, 2, 2, 2, static_cast<std::int16_t>(2 + 2 * state.score),
           barColour(state.score));
  if (state.score > kWinningScore) return FrameOutcome::kWon;

  state.lastHunter = static_cast<std::int16_t>(state.score + 5);
  for (int slot = 0; slot <= state.lastHunter; ++slot) {
    updateHunter(state, slot, layer.screen, layer.random);
  }
  if (state.health < 1) return FrameOutcome::kDied;

  // The clock falls back to 0 at midnight; a clock below the frame's start ends the wait so
  // that a frame spanning midnight lasts one tick like any other.
  for (;;) {
    const float now = clockSeconds(layer);
    if (!(now < state.frameDeadline) || now < frameStart) break;
    drawRing(layer.screen, state.ringX, state.ringY, ringColour(state.health));
    actOnKey(state, layer, pollKey(layer));
  }
  return FrameOutcome::kContinue;
}

}  // namespace ringhunt
