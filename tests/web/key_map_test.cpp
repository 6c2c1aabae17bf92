// The browser's key table: each kind of key as the window maps it, the keypad told apart
// by what it typed, which keys the page keeps from the browser, and the fullscreen keys.
#include "hosts/web/key_map.h"

#include <gtest/gtest.h>

namespace ringhunt {
namespace {

using Kind = BrowserKeyMapping::Kind;

struct Case {
  BrowserKey event;
  KeyDown expected;
  bool kept;
};

KeyDown byte(std::uint8_t b) { return KeyDown::of(KeyString::byte(b)); }
KeyDown scan(std::uint8_t code) { return KeyDown::of(KeyString::extended(code)); }

std::string describe(const BrowserKey& e) {
  std::string text = std::string(e.code) + " key '" + std::string(e.key) + "'";
  if (e.shift) text += " +shift";
  if (e.ctrl) text += " +ctrl";
  if (e.alt) text += " +alt";
  if (e.meta) text += " +meta";
  return text;
}

TEST(BrowserKeyMap, KeysAsTheWindowMapsThem) {
  const Case cases[] = {
      // Keypad digits with Num Lock on; without it the cursor keys; keypad 5 then is dead.
      {{"Numpad6", "6"}, byte('6'), true},
      {{"Numpad6", "ArrowRight"}, scan(77), true},
      {{"Numpad8", "ArrowUp", true}, scan(72), true},
      {{"Numpad5", "5"}, byte('5'), true},
      {{"Numpad5", "Clear"}, KeyDown::dead(), true},
      {{"NumpadDecimal", ","}, byte('.'), true},
      {{"NumpadDecimal", "Delete"}, scan(83), true},
      {{"NumpadAdd", "+"}, byte('+'), true},
      {{"NumpadEnter", "Enter"}, byte(13), true},
      // The main row and letters: what the layout typed.
      {{"Digit6", "6"}, byte('6'), true},
      {{"Digit6", "^", true}, byte('^'), true},
      {{"KeyY", "z"}, byte('z'), true},  // a German layout
      {{"KeyA", "A", true}, byte('A'), true},
      {{"KeyE", "\xC3\xA9"}, KeyDown::dead(), true},  // a character outside ASCII
      {{"Quote", "Dead", true}, byte('"'), true},     // a dead key: its US character
      {{"KeyQ", "Unidentified"}, byte('q'), true},
      // Ctrl and Alt: control codes by the layout's letter, scan codes by the key's place.
      {{"KeyY", "z", false, true}, byte(26), false},
      {{"KeyC", "c", true, true}, byte(3), false},
      {{"Digit1", "1", false, true}, KeyDown::modifier(), false},
      {{"KeyQ", "q", false, false, true}, scan(16), false},
      {{"Digit1", "1", false, false, true}, scan(120), false},
      {{"Digit0", "0", false, false, true}, scan(129), false},
      {{"Minus", "-", false, false, true}, KeyDown::modifier(), false},
      {{"KeyA", "a", false, true, true}, KeyDown::modifier(), false},
      // Named keys.
      {{"Escape", "Escape"}, byte(27), true},
      {{"Enter", "Enter", false, true}, byte(10), false},
      {{"Backspace", "Backspace"}, byte(8), true},
      {{"Tab", "Tab"}, byte(9), true},
      {{"Tab", "Tab", true}, scan(15), true},
      {{"Tab", "Tab", false, true}, KeyDown::modifier(), false},
      {{"Space", " "}, byte(' '), true},
      {{"Space", " ", false, false, true}, KeyDown::modifier(), false},
      {{"ArrowLeft", "ArrowLeft"}, scan(75), true},
      {{"PageDown", "PageDown"}, scan(81), true},
      {{"Pause", "Cancel", false, true}, KeyDown::dead(), false},
      {{"Pause", "Pause"}, KeyDown::modifier(), false},
      // Function keys: the scan code of their group, and the browser keeps its own use.
      {{"F1", "F1"}, scan(59), false},
      {{"F5", "F5", true}, scan(88), false},
      {{"F12", "F12"}, scan(134), false},
      {{"F10", "F10", false, false, true}, scan(113), false},
      // Modifiers and keys the PC lacked: key-downs that queue nothing.
      {{"ShiftLeft", "Shift", true}, KeyDown::modifier(), false},
      {{"NumLock", "NumLock"}, KeyDown::modifier(), false},
      {{"AudioVolumeUp", "AudioVolumeUp"}, KeyDown::modifier(), false},
      // The system's key leaves the key to the browser but still reports it.
      {{"KeyR", "r", false, false, false, true}, byte('r'), false},
  };
  for (const Case& c : cases) {
    const BrowserKeyMapping mapping = mapBrowserKey(c.event);
    EXPECT_EQ(mapping.kind, Kind::kKeyDown) << describe(c.event);
    EXPECT_EQ(mapping.key, c.expected) << describe(c.event);
    EXPECT_EQ(mapping.keptFromBrowser, c.kept) << describe(c.event);
  }
}

TEST(BrowserKeyMap, FullscreenKeysAreNoKeyDown) {
  for (const BrowserKey& event : {BrowserKey{"Enter", "Enter", false, false, true},
                                  BrowserKey{"NumpadEnter", "Enter", false, false, true}}) {
    const BrowserKeyMapping mapping = mapBrowserKey(event);
    EXPECT_EQ(mapping.kind, Kind::kToggleFullscreen) << describe(event);
    EXPECT_TRUE(mapping.keptFromBrowser) << describe(event);
  }
  for (const BrowserKey& event : {BrowserKey{"F11", "F11"}, BrowserKey{"F11", "F11", true}}) {
    const BrowserKeyMapping mapping = mapBrowserKey(event);
    EXPECT_EQ(mapping.kind, Kind::kBrowsers) << describe(event);
    EXPECT_FALSE(mapping.keptFromBrowser) << describe(event);
  }
}

}  // namespace
}  // namespace ringhunt
