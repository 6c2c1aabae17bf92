// From game controller events to the key-downs the layer takes: the D-pad and the left
// stick as the keypad's 8, 2, 4 and 6, the south button 5, Start "y", Back Esc, and every
// other button a key-down that queues nothing (it still ends the opening pause).
#pragma once
#include <SDL_gamecontroller.h>

#include <optional>

#include "platform/keys.h"

namespace ringhunt {

// Past this, of 32767, the stick points somewhere; nearer the centre it rests.
inline constexpr int kStickDeadZone = 12000;

// The left stick of one pad, as its last axis events left it.
struct StickState {
  enum class Pointing : std::uint8_t { kCentre, kUp, kDown, kLeft, kRight };
  int x = 0, y = 0;
  Pointing pointing = Pointing::kCentre;
};

// The key-down of a button going down; every button gives one.
KeyDown padButtonDown(SDL_GameControllerButton button);

// An axis moved: a key-down when the left stick begins to point in a new direction, by its
// dominant axis past the dead zone; nothing when it comes back to the centre, holds its
// direction, or another axis (the right stick, a trigger) moved.
std::optional<KeyDown> padAxisMoved(StickState& stick, SDL_GameControllerAxis axis,
                                    std::int16_t value);

}  // namespace ringhunt
