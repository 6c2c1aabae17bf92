// The pad table and the stick's direction.
#include "hosts/sdl/pad_map.h"

#include <array>
#include <cstdlib>

namespace ringhunt {
namespace {

constexpr KeyDown digit(char c) {
  return KeyDown::of(KeyString::byte(static_cast<std::uint8_t>(c)));
}

struct ButtonKey {
  SDL_GameControllerButton button;
  KeyDown key;
};

constexpr std::array<ButtonKey, 7> kButtonKeys{{
    {SDL_CONTROLLER_BUTTON_DPAD_UP, digit('8')},
    {SDL_CONTROLLER_BUTTON_DPAD_DOWN, digit('2')},
    {SDL_CONTROLLER_BUTTON_DPAD_LEFT, digit('4')},
    {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, digit('6')},
    {SDL_CONTROLLER_BUTTON_A, digit('5')},
    {SDL_CONTROLLER_BUTTON_START, digit('y')},
    {SDL_CONTROLLER_BUTTON_BACK, KeyDown::of(KeyString::byte(kEscape))},
}};

// The stick's directions in the order of StickState::Pointing after kCentre.
constexpr std::array<KeyDown, 4> kPointingKeys{digit('8'), digit('2'), digit('4'), digit('6')};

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
  for (const ButtonKey& entry : kButtonKeys) {
    if (entry.button == button) return entry.key;
  }
  return KeyDown::modifier();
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
  return kPointingKeys[static_cast<std::size_t>(now) - 1];
}

}  // namespace ringhunt
