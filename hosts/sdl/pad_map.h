// SDL's game controller buttons and axes in the terms of the pads' shared table
// (hosts/realtime/pad_map.h), which turns them into the layer's key-downs.
#pragma once
#include <SDL_gamecontroller.h>

#include <optional>

#include "hosts/realtime/pad_map.h"
#include "platform/keys.h"

namespace ringhunt {

PadButton padButtonOf(SDL_GameControllerButton button);
PadAxis padAxisOf(SDL_GameControllerAxis axis);

inline KeyDown padButtonDown(SDL_GameControllerButton button) {
  return padButtonDown(padButtonOf(button));
}

// SDL's y grows downwards, as the table's does.
inline std::optional<KeyDown> padAxisMoved(StickState& stick, SDL_GameControllerAxis axis,
                                           std::int16_t value) {
  return padAxisMoved(stick, padAxisOf(axis), value);
}

}  // namespace ringhunt
