// From the browser's key events to the key-downs the layer takes, as the window host maps
// the same keys: a key is found by its place (KeyboardEvent.code), its character and the
// keypad's Num Lock state by what it typed (KeyboardEvent.key). Also says which keys the
// page keeps from the browser, so that arrows do not scroll and Tab does not move focus.
#pragma once
#include <string_view>

#include "platform/keys.h"

namespace ringhunt {

// What a keydown event carries, as the browser reports it.
struct BrowserKey {
  std::string_view code;  // the key's place: "KeyA", "Digit6", "Numpad6", "ArrowLeft"
  std::string_view key;   // what it typed: "a", "6", "ArrowRight", "Shift", "Dead"
  bool shift = false, ctrl = false, alt = false, meta = false;
};

struct BrowserKeyMapping {
  enum class Kind {
    kKeyDown,           // report `key`
    kToggleFullscreen,  // Alt+Enter: the page's fullscreen, no key-down at all
    kBrowsers,          // F11: the browser's own fullscreen, no key-down at all
  };
  Kind kind = Kind::kKeyDown;
  KeyDown key;
  // The browser's own action for the key is cancelled. Keys held with Ctrl, Alt or the
  // system's key, and F1..F10 and F12, stay the browser's (reload, back, developer tools).
  bool keptFromBrowser = false;
};

BrowserKeyMapping mapBrowserKey(const BrowserKey& event);

}  // namespace ringhunt
