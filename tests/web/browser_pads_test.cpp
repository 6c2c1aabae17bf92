// The browser's pads read as the window reads its own: the standard mapping's buttons by
// the shared table, a button's key-down once as it goes down, the left stick by its axes,
// and a pad unplugged and plugged in again starting afresh.
#include "hosts/web/browser_pads.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace ringhunt {
namespace {

KeyDown byte(char c) { return KeyDown::of(KeyString::byte(static_cast<std::uint8_t>(c))); }

// A standard pad's 17 buttons and 4 axes at rest.
struct Pad {
  std::vector<double> buttons = std::vector<double>(17, 0.0);
  std::vector<double> axes = std::vector<double>(4, 0.0);
  BrowserPad at(std::size_t index) const { return {index, buttons, axes}; }
};

std::vector<KeyDown> read(BrowserPads& pads, const std::vector<BrowserPad>& now) {
  std::vector<KeyDown> keys;
  pads.read(now, keys);
  return keys;
}

TEST(BrowserPads, EachStandardButtonIsTheWindowsKeyDownOnceAsItGoesDown) {
  struct Case {
    std::size_t button;
    KeyDown key;
  };
  const Case cases[] = {
      {12, byte('8')},
      {13, byte('2')},
      {14, byte('4')},
      {15, byte('6')},
      {0, byte('5')},
      {9, byte('y')},
      {8, byte(27)},
      // The rest (east, west, north, shoulders, triggers, sticks, the home button) end the
      // opening pause and queue nothing.
      {1, KeyDown::modifier()},
      {2, KeyDown::modifier()},
      {3, KeyDown::modifier()},
      {4, KeyDown::modifier()},
      {7, KeyDown::modifier()},
      {10, KeyDown::modifier()},
      {16, KeyDown::modifier()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("button " + std::to_string(c.button));
    BrowserPads pads;
    Pad pad;
    EXPECT_TRUE(read(pads, {pad.at(0)}).empty());
    pad.buttons[c.button] = 0.4;  // a trigger half pressed is not down yet
    EXPECT_TRUE(read(pads, {pad.at(0)}).empty());
    pad.buttons[c.button] = 1.0;
    EXPECT_EQ(read(pads, {pad.at(0)}), std::vector<KeyDown>{c.key});
    EXPECT_TRUE(read(pads, {pad.at(0)}).empty()) << "held: no repeat";
    pad.buttons[c.button] = 0.0;
    EXPECT_TRUE(read(pads, {pad.at(0)}).empty());
    pad.buttons[c.button] = 1.0;
    EXPECT_EQ(read(pads, {pad.at(0)}), std::vector<KeyDown>{c.key}) << "pressed again";
  }
}

TEST(BrowserPads, TheLeftStickSteersByTheSharedTableAndOtherAxesDoNothing) {
  BrowserPads pads;
  Pad pad;
  const auto moved = [&](std::size_t axis, double value) {
    pad.axes[axis] = value;
    return read(pads, {pad.at(0)});
  };
  EXPECT_EQ(moved(0, 0.9), std::vector<KeyDown>{byte('6')});
  EXPECT_TRUE(moved(0, 1.0).empty());
  EXPECT_TRUE(moved(0, 0.0).empty());
  EXPECT_EQ(moved(1, -1.0), std::vector<KeyDown>{byte('8')});  // y grows downwards
  EXPECT_TRUE(moved(1, 0.0).empty());
  EXPECT_TRUE(moved(0, 0.3).empty()) << "within the dead zone";
  EXPECT_TRUE(moved(2, 1.0).empty()) << "the right stick";
  EXPECT_TRUE(moved(3, -1.0).empty());
  EXPECT_TRUE(moved(0, std::numeric_limits<double>::quiet_NaN()).empty());
}

TEST(BrowserPads, PadsAreReadApartAndOneUnpluggedStartsAfresh) {
  BrowserPads pads;
  Pad first, second;
  first.buttons[0] = 1.0;
  second.axes[0] = -1.0;
  EXPECT_EQ(read(pads, {first.at(0), second.at(3)}), (std::vector<KeyDown>{byte('5'), byte('4')}));
  EXPECT_TRUE(read(pads, {first.at(0), second.at(3)}).empty());
  // The second unplugged with its stick held left, then plugged in again holding it.
  EXPECT_TRUE(read(pads, {first.at(0)}).empty());
  EXPECT_EQ(read(pads, {first.at(0), second.at(3)}), std::vector<KeyDown>{byte('4')});
  // A pad past the 16th, and one reported twice, are read once or not at all.
  Pad far;
  far.buttons[0] = 1.0;
  EXPECT_TRUE(read(pads, {first.at(0), far.at(16), far.at(40)}).empty());
  EXPECT_TRUE(read(pads, {first.at(0), first.at(0)}).empty());
}

}  // namespace
}  // namespace ringhunt
