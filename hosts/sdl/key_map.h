// From SDL's key events to the key-downs the layer takes: a key's character or its PC scan
// code, the keypad by the Num Lock state the event itself carries, modifiers and lock keys
// as key-downs that queue nothing, and the keys the window takes for itself.
#pragma once
#include <SDL_keyboard.h>

#include <string_view>

#include "platform/keys.h"

namespace ringhunt {

struct KeyMapping {
  enum class Kind {
    kKeyDown,           // report `key`
    kText,              // a character key: report the character of the text event that
                        // follows it, or `key` (its US-layout character) when none does
    kToggleFullscreen,  // F11 or Alt+Enter: the window's, no key-down at all
    kScreenshot,        // Print Screen: report `key` (which queues nothing), then save the
                        // picture
    kQuietScreenshot,   // F12, for desktops that keep Print Screen for themselves: save the
                        // picture, no key-down at all (as F11)
  };
  Kind kind = Kind::kKeyDown;
  KeyDown key;
};

// What the cursor keys give: their scan codes as on the PC, or, for keyboards without a
// keypad, the digits the keypad steers with (Up 8, Down 2, Left 4, Right 6).
enum class ArrowKeys : std::uint8_t { kScanCodes, kSteer };

// The mapping of one key-down; `modifiers` is the event's own modifier and lock state.
KeyMapping mapKey(SDL_Scancode scancode, SDL_Keycode keycode, Uint16 modifiers,
                  ArrowKeys arrows = ArrowKeys::kScanCodes);

// The key-down for the UTF-8 text a character key typed: one printable ASCII character is
// that byte; any other character has no byte here and takes a place that yields nothing.
KeyDown keyDownForText(std::string_view text);

}  // namespace ringhunt
