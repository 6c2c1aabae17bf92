// The pad table and the stick's direction.
#include "hosts/realtime/pad_map.h"

#include <array>
#include <cstdlib>

namespace ringhunt {
namespace {

// Turns controller input into key-downs: a button by its place in a table, a stick movement
// through the StickState that the caller keeps between calls. Both tables follow the order of
// their enums, so a change in either enum must be matched here.
constexpr KeyDown digit(char c) {
  return KeyDown::of(KeyString::byte(static_cast<std::uint8_t>(c)));
}

// In the order of PadButton, up to kOther.
constexpr std::array<KeyDown, 7> kButtonKeys{
    digit('8'),
    digit('2'),
    digit('4'),
    digit('6'),
    digit('5'),
    digit('y'),
    KeyDown::of(KeyString::byte(kEscape)),
};

// The stick's directions in the order of StickState::Pointing after kCentre.
constexpr std::array<KeyDown, 4> kPointingKeys{digit('8'), digit('2'), digit('4'), digit('6')};

// The dead zone is a square, and a tie between the axes goes to the horizontal: (20000, -20000)
// points right.
StickState::Pointing pointingOf(int x, int y) {
  if (std::abs(x) <= kStickDeadZone && std::abs(y) <= kStickDeadZone) {
    return StickState::Pointing::kCentre;
  }
  if (std::abs(x) >= std::abs(y)) {
    return x < 0 ? StickState::Pointing::kLeft : StickState::Pointing::kRight;
  }
  return y < 0 ? StickState::Pointing::kUp : StickState::Pointing::kDown;
}

}  // namespace

KeyDown padButtonDown(PadButton button) {
  const auto index = static_cast<std::size_t>(button);
  // kOther is 7, the table's size, so it takes the fallback.
  return index < kButtonKeys.size() ? kButtonKeys[index] : KeyDown::modifier();
}

std::optional<KeyDown> padAxisMoved(StickState& stick, PadAxis axis, std::int16_t value) {
  if (axis == PadAxis::kLeftX) {
    stick.x = value;
  } else if (axis == PadAxis::kLeftY) {
    stick.y = value;
  } else {
    return std::nullopt;
  }
  const StickState::Pointing now = pointingOf(stick.x, stick.y);
  const bool begins = now != stick.pointing && now != StickState::Pointing::kCentre;
  // Stored for the centre too, so the same direction pushed again after a return gives a new
  // key-down.
  stick.pointing = now;
  if (!begins) return std::nullopt;
  return kPointingKeys[static_cast<std::size_t>(now) - 1];
}

}  // namespace ringhunt
