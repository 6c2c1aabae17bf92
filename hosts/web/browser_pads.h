// The browser's game controllers in the terms of the pads' shared table
// (hosts/realtime/pad_map.h): the Gamepad API reports each pad's whole state, no events, so
// each reading is held against the last one. A button going down is its key-down; the left
// stick's axes move the stick; a pad gone forgets its stick.
#pragma once
#include <array>
#include <cstddef>
#include <span>
#include <vector>

#include "hosts/realtime/pad_map.h"
#include "platform/keys.h"

namespace ringhunt {

// One pad of the standard mapping as Gamepad API reports it: its index among the pads, each
// button's value (0 to 1; pressed past one half) and each axis's (-1 to 1, y downwards).
struct BrowserPad {
  std::size_t index = 0;
  std::span<const double> buttons;
  std::span<const double> axes;
};

// The standard mapping's button `i` in the table's terms.
PadButton padButtonOfStandard(std::size_t i);

class BrowserPads {
 public:
  // The pads plugged in now (none of them twice); the key-downs of what changed since the
  // last reading go to `keys`, in the pads' order. Pads past the 16th are not read.
  void read(std::span<const BrowserPad> pads, std::vector<KeyDown>& keys);

 private:
  static constexpr std::size_t kPads = 16, kButtons = 32;
  struct Known {
    bool plugged = false;
    std::array<bool, kButtons> held{};
    std::array<std::int16_t, 2> axes{};
    StickState stick;
  };
  std::array<Known, kPads> known_{};
};

}  // namespace ringhunt
