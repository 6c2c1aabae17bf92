// A hunter's turn: erase, refill or move, collide by reading the screen, drain the ring,
// count the kill, draw.
#include "game/hunters.h"

#include "platform/random.h"
#include "platform/screen.h"

namespace ringhunt {
namespace {

// The sum is formed in int and then narrowed, so a position stepping past 32767 wraps to -32768
// instead of overflowing.
std::int16_t step(std::int16_t value, int by) { return static_cast<std::int16_t>(value + by); }

// Moves by one at most and stays put on the target, so a chasing hunter can't overshoot the ring's
// centre.
std::int16_t towards(std::int16_t value, std::int16_t target) {
  if (value > target) return step(value, -1);
  if (value < target) return step(value, 1);
  return value;
}

HunterMove drawMove(RandomSource& random) {
  const int drawn = randomBelow(random, kHunterMoveDraws);
  return drawn < static_cast<int>(HunterMove::kTowardsRing) ? static_cast<HunterMove>(drawn)
                                                            : HunterMove::kTowardsRing;
}

}  // namespace

void updateHunter(GameState& state, int slot, Screen& screen, RandomSource& random) {
  HunterTable& t = state.hunters;
  const auto i = static_cast<std::size_t>(slot);
  std::int16_t& x = t.hunterX[i];
  std::int16_t& y = t.hunterY[i];
  std::int16_t& health = t.hunterHealth[i];

  // The old dot goes before the collision read below: a hunter already on the ring's centre may
  // stay where it is, and would otherwise hit its own pixel.
  setPixel(screen, x, y, 0);
  if (health == 0) {
    if (randomBelow(random, 10) == 0) {
      // Separate statements fix the order of the draws as x, y, health; reordering them would
      // change the game a given seed produces.
      x = static_cast<std::int16_t>(5 + randomBelow(random, 310));
      y = static_cast<std::int16_t>(5 + randomBelow(random, 190));
      health = static_cast<std::int16_t>(1 + randomBelow(random, 15));
    }
  } else {
    switch (drawMove(random)) {
      case HunterMove::kLeft:
        x = step(x, -1);
        break;
      case HunterMove::kUp:
        y = step(y, -1);
        break;
      case HunterMove::kRight:
        x = step(x, 1);
        break;
      case HunterMove::kDown:
        y = step(y, 1);
        break;
      case HunterMove::kTowardsRing:
        x = towards(x, state.ringX);
        y = towards(y, state.ringY);
        break;
    }
    if (getPixel(screen, x, y) > 0) --health;
    if (x == state.ringX && y == state.ringY) --state.health;
    // Only a slot that began the turn alive gets here, so each kill scores once.
    if (health == 0) ++state.score;
  }
  // Health doubles as the colour, so a hunter just killed is drawn in 0 and leaves no dot to
  // collide with.
  setPixel(screen, x, y, health);
}

void resetHunters(HunterTable& table) { table = HunterTable{}; }

}  // namespace ringhunt
