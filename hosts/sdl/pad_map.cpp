// The pad table and the stick's direction.
#include "hosts/sdl/pad_map.h"

#include <cstdlib>

namespace ringhunt {
namespace {

KeyDown digit(char c) { return KeyDown::of(KeyString::byte(static_cast<std::uint8_t>(c))); }

KeyDown directionKey(StickState::Pointing pointing) {
  switch (pointing) {
    case StickState::Pointing::kUp:
      return digit('8');
    case StickState::Pointing::kDown:
      return digit('2');
    case StickState::Pointing::kLeft:
      return digit('4');
    default:
      return digit('6');
  }
}

StickState::Pointing pointingOf(int x, int y) {
  if (std::abs(x) <= kStickDeadZone && std::abs(y) <= kStickDeadZone) {
    return StickState::Pointing::kCentre;
  }
  // SDL's y grows downwards, as the screen's does.
  if (std::abs(x) >= std::abs(y)) {
    return x < 0 ? StickState::Pointing::kLeft : StickState::Pointing::kRight;
  }
  return y < 0 ? StickState::Pointing::kUp : StickState::Pointing::kDown;
}

}  // namespace

KeyDown padButtonDown(SDL_GameControllerButton button) {
  switch (button) {
    case SDL_CONTROLLER_BUTTON_DPAD_UP:
      return digit('8');
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN:
      return digit('2');
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT:
      return digit('4');
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT:
      return digit('6');
    case SDL_CONTROLLER_BUTTON_A:
      return digit('5');
    case SDL_CONTROLLER_BUTTON_START:
      return digit('y');
    case SDL_CONTROLLER_BUTTON_BACK:
      return KeyDown::of(KeyString::byte(kEscape));
    default:
      return KeyDown::modifier();
  }
}

std::optional<KeyDown> padAxisMoved(StickState& stick, SDL_GameControllerAxis axis,
                                    std::int16_t value) {
  if (axis == SDL_CONTROLLER_AXIS_LEFTX) {
    stick.x = value;
  } else if (axis == SDL_CONTROLLER_AXIS_LEFTY) {
    stick.y = value;
  } else {
    return std::nullopt;
  }
  const StickState::Pointing now = pointingOf(stick.x, stick.y);
  const bool begins = now != stick.pointing && now != StickState::Pointing::kCentre;
  stick.pointing = now;
  if (!begins) return std::nullopt;
  return directionKey(now);
}

}  // namespace ringhunt
