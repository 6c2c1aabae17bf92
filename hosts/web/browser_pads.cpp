// The standard mapping's buttons and the readings held against the last; see browser_pads.h.
#include "hosts/web/browser_pads.h"

#include <algorithm>
#include <cmath>

namespace ringhunt {

// Buttons without a case of their own share kOther, and read() still reports their presses.
PadButton padButtonOfStandard(std::size_t i) {
  switch (i) {
    case 12:
      return PadButton::kDpadUp;
    case 13:
      return PadButton::kDpadDown;
    case 14:
      return PadButton::kDpadLeft;
    case 15:
      return PadButton::kDpadRight;
    case 0:
      return PadButton::kSouth;
    case 9:
      return PadButton::kStart;
    case 8:
      return PadButton::kBack;
    default:
      return PadButton::kOther;
  }
}

void BrowserPads::read(std::span<const BrowserPad> pads, std::vector<KeyDown>& keys) {
  std::array<bool, kPads> seen{};
  for (const BrowserPad& pad : pads) {
    // Guards the index into known_; of two entries with the same index, the first counts.
    if (pad.index >= kPads || seen[pad.index]) continue;
    seen[pad.index] = true;
    Known& known = known_[pad.index];
    known.plugged = true;
    for (std::size_t i = 0; i < std::min(pad.buttons.size(), kButtons); ++i) {
      const bool down = pad.buttons[i] > 0.5;
      // Only the change from up to down is reported: a held button gives one key-down and a
      // release gives none.
      if (down && !known.held[i]) keys.push_back(padButtonDown(padButtonOfStandard(i)));
      known.held[i] = down;
    }
    for (std::size_t axis = 0; axis < std::min<std::size_t>(pad.axes.size(), 2); ++axis) {
      // NaN and infinity have no usable rounding, so they count as a centred stick.
      const double raw = std::isfinite(pad.axes[axis]) ? pad.axes[axis] : 0.0;
      // Clamped before narrowing, so a reading past 1 cannot wrap to the opposite direction; 0.5
      // becomes 16384.
      const auto value =
          static_cast<std::int16_t>(std::clamp(std::lround(raw * 32767.0), -32768L, 32767L));
      if (value == known.axes[axis]) continue;
      known.axes[axis] = value;
      const PadAxis which = axis == 0 ? PadAxis::kLeftX : PadAxis::kLeftY;
      if (auto key = padAxisMoved(known.stick, which, value)) keys.push_back(*key);
    }
  }
  for (std::size_t i = 0; i < kPads; ++i) {
    // Needs the complete `seen`, hence after the loop. Clearing `held` too means a button already
    // down when the pad returns counts as a new press.
    if (known_[i].plugged && !seen[i]) known_[i] = Known{};
  }
}

}  // namespace ringhunt
