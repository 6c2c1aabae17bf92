// From game controller buttons and sticks to the key-downs the layer takes, for every host
// that has pads: the D-pad and the left stick as the keypad's 8, 2, 4 and 6, the south button
// 5, Start "y", Back Esc, and every other button a key-down that queues nothing (it still
// ends the opening pause). A host names its pads' buttons and axes in these terms.
#pragma once
#include <cstdint>
#include <optional>

#include "platform/keys.h"

namespace ringhunt {

enum class PadButton : std::uint8_t {
  kDpadUp,
  kDpadDown,
  kDpadLeft,
  kDpadRight,
  kSouth,
  kStart,
  kBack,
  kOther
};
enum class PadAxis : std::uint8_t { kLeftX, kLeftY, kOther };

// Past this, of 32767, the stick points somewhere; nearer the centre it rests.
inline constexpr int kStickDeadZone = 12000;

// The left stick of one pad, as its last axis movements left it; y grows downwards.
struct StickState {
  enum class Pointing : std::uint8_t { kCentre, kUp, kDown, kLeft, kRight };
  int x = 0, y = 0;
  Pointing pointing = Pointing::kCentre;
};

// The key-down of a button going down; every button gives one.
KeyDown padButtonDown(PadButton button);

// An axis moved to `value` (-32768 to 32767): a key-down when the left stick begins to point
// in a new direction, by its dominant axis past the dead zone; nothing when it comes back to
// the centre, holds its direction, or another axis (the right stick, a trigger) moved.
std::optional<KeyDown> padAxisMoved(StickState& stick, PadAxis axis, std::int16_t value);

}  // namespace ringhunt
