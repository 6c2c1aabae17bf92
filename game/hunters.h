// The hunters: the turn of one slot, which uses the screen itself as its collision map, and
// the zeroing of the table between games.
#pragma once

#include "game/game_state.h"

namespace ringhunt {

struct Screen;
struct RandomSource;

// A living hunter's move, drawn as one of kHunterMoveDraws values: 0..3 a step left, up,
// right or down (Direction's order, counted from 0 instead of 1), and every value from 4 up a
// step towards the ring's centre on both axes, so half of the moves chase.
enum class HunterMove { kLeft = 0, kUp = 1, kRight = 2, kDown = 3, kTowardsRing = 4 };
inline constexpr int kHunterMoveDraws = 8;

// The turn of `slot` (0..100). Reads ringX and ringY and the slot; may change the slot, the
// ring's health and the score. Draws one value from `random` for an empty slot that stays
// empty, four for one that is refilled, one for a living hunter.
void updateHunter(GameState& state, int slot, Screen& screen, RandomSource& random);

// Every slot empty at (0, 0).
void resetHunters(HunterTable& table);

}  // namespace ringhunt
