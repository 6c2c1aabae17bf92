// SDL's names for the buttons and axes the pad table knows.
#include "hosts/sdl/pad_map.h"

namespace ringhunt {

// Translates SDL's controller buttons and axes into the shared pad table's terms, one switch for
// each; whatever has no case here becomes kOther, so the header's overloads get a value for any
// input.
PadButton padButtonOf(SDL_GameControllerButton button) {
  switch (button) {
    case SDL_CONTROLLER_BUTTON_DPAD_UP:
      return PadButton::kDpadUp;
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN:
      return PadButton::kDpadDown;
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT:
      return PadButton::kDpadLeft;
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT:
      return PadButton::kDpadRight;
    case SDL_CONTROLLER_BUTTON_A:
      return PadButton::kSouth;
    case SDL_CONTROLLER_BUTTON_START:
      return PadButton::kStart;
    case SDL_CONTROLLER_BUTTON_BACK:
      return PadButton::kBack;
    default:
      return PadButton::kOther;
  }
}

// Only the left stick is told apart: SDL_CONTROLLER_AXIS_RIGHTX and the triggers come out alike as
// kOther.
PadAxis padAxisOf(SDL_GameControllerAxis axis) {
  switch (axis) {
    case SDL_CONTROLLER_AXIS_LEFTX:
      return PadAxis::kLeftX;
    case SDL_CONTROLLER_AXIS_LEFTY:
      return PadAxis::kLeftY;
    default:
      return PadAxis::kOther;
  }
}

}  // namespace ringhunt
