// One game's frame cycle: the ring under the player's keys, the score bar, the hunter pass
// and the wait that paces the game at one frame per clock tick.
#pragma once
#include <cstdint>

#include "game/game_state.h"

namespace ringhunt {

struct Layer;

inline constexpr std::int16_t kStartingHealth = 45;
inline constexpr std::int16_t kWinningScore = 95;  // won once the score is above it

// Draws ringX then ringY at random; health 45, score 0, Stop. Draws nothing on the screen
// and leaves the hunter table alone.
void startGame(GameState& state, Layer& layer);

// The ring's colour index for a health: health / 3 + 1 (16 at full health draws as 15).
std::int16_t ringColour(std::int16_t health);

// The score bar's colour index: score * 15 / 95 + 1 rounded to nearest, ties to even.
std::int16_t barColour(std::int16_t score);

// One frame. Esc during its wait ends the program from inside (endProgram).
FrameOutcome runFrame(GameState& state, Layer& layer);

}  // namespace ringhunt
