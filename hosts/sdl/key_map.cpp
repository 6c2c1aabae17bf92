// The key table: the main block's character keys, and the keys with a rule of their own
// (cursor, keypad, function and editing keys), each found by its SDL scancode.
#include "hosts/sdl/key_map.h"

#include <array>
#include <optional>

#include "hosts/keyboard/pc_keys.h"
#include "hosts/keyboard/scan_codes.h"

namespace ringhunt {
namespace {

struct MainKey {
  SDL_Scancode scancode;
  std::uint8_t pcScanCode;
  char plain, shifted;  // as typed on a US keyboard
};

// The character keys of the main block.
constexpr std::array<MainKey, 49> kMainKeys{{
    {SDL_SCANCODE_A, 30, 'a', 'A'},
    {SDL_SCANCODE_B, 48, 'b', 'B'},
    {SDL_SCANCODE_C, 46, 'c', 'C'},
    {SDL_SCANCODE_D, 32, 'd', 'D'},
    {SDL_SCANCODE_E, 18, 'e', 'E'},
    {SDL_SCANCODE_F, 33, 'f', 'F'},
    {SDL_SCANCODE_G, 34, 'g', 'G'},
    {SDL_SCANCODE_H, 35, 'h', 'H'},
    {SDL_SCANCODE_I, 23, 'i', 'I'},
    {SDL_SCANCODE_J, 36, 'j', 'J'},
    {SDL_SCANCODE_K, 37, 'k', 'K'},
    {SDL_SCANCODE_L, 38, 'l', 'L'},
    {SDL_SCANCODE_M, 50, 'm', 'M'},
    {SDL_SCANCODE_N, 49, 'n', 'N'},
    {SDL_SCANCODE_O, 24, 'o', 'O'},
    {SDL_SCANCODE_P, 25, 'p', 'P'},
    {SDL_SCANCODE_Q, 16, 'q', 'Q'},
    {SDL_SCANCODE_R, 19, 'r', 'R'},
    {SDL_SCANCODE_S, 31, 's', 'S'},
    {SDL_SCANCODE_T, 20, 't', 'T'},
    {SDL_SCANCODE_U, 22, 'u', 'U'},
    {SDL_SCANCODE_V, 47, 'v', 'V'},
    {SDL_SCANCODE_W, 17, 'w', 'W'},
    {SDL_SCANCODE_X, 45, 'x', 'X'},
    {SDL_SCANCODE_Y, 21, 'y', 'Y'},
    {SDL_SCANCODE_Z, 44, 'z', 'Z'},
    {SDL_SCANCODE_1, 2, '1', '!'},
    {SDL_SCANCODE_2, 3, '2', '@'},
    {SDL_SCANCODE_3, 4, '3', '#'},
    {SDL_SCANCODE_4, 5, '4', '$'},
    {SDL_SCANCODE_5, 6, '5', '%'},
    {SDL_SCANCODE_6, 7, '6', '^'},
    {SDL_SCANCODE_7, 8, '7', '&'},
    {SDL_SCANCODE_8, 9, '8', '*'},
    {SDL_SCANCODE_9, 10, '9', '('},
    {SDL_SCANCODE_0, 11, '0', ')'},
    {SDL_SCANCODE_MINUS, 12, '-', '_'},
    {SDL_SCANCODE_EQUALS, 13, '=', '+'},
    {SDL_SCANCODE_LEFTBRACKET, 26, '[', '{'},
    {SDL_SCANCODE_RIGHTBRACKET, 27, ']', '}'},
    {SDL_SCANCODE_BACKSLASH, 43, '\\', '|'},
    {SDL_SCANCODE_NONUSHASH, 43, '#', '~'},
    {SDL_SCANCODE_SEMICOLON, 39, ';', ':'},
    {SDL_SCANCODE_APOSTROPHE, 40, '\'', '"'},
    {SDL_SCANCODE_GRAVE, 41, '`', '~'},
    {SDL_SCANCODE_COMMA, 51, ',', '<'},
    {SDL_SCANCODE_PERIOD, 52, '.', '>'},
    {SDL_SCANCODE_SLASH, 53, '/', '?'},
    {SDL_SCANCODE_NONUSBACKSLASH, 86, '\\', '|'},
}};

const MainKey* findMainKey(SDL_Scancode scancode) {
  for (const MainKey& key : kMainKeys) {
    if (key.scancode == scancode) return &key;
  }
  return nullptr;
}

KeyMapping report(KeyDown key) { return {KeyMapping::Kind::kKeyDown, key}; }
KeyMapping reportByte(std::uint8_t byte) { return report(KeyDown::of(KeyString::byte(byte))); }
KeyMapping reportScan(std::uint8_t code) { return report(KeyDown::of(KeyString::extended(code))); }
KeyMapping nothingQueued() { return report(KeyDown::modifier()); }

struct Modifiers {
  bool ctrl, alt, shift, numLock;
};

// The keys outside the main block's characters, each by the rule that maps it.
struct FixedKey {
  enum class Rule : std::uint8_t {
    kByte,    // the byte `code`, or `other` (when not 0) with Ctrl held
    kScan,    // the scan code `code`
    kKeypad,  // the digit `other` with Num Lock, the cursor key's scan code `code` without
    kTab,     // Tab, Shift+Tab's scan code; nothing with Ctrl or Alt
    kSpace,   // the space; nothing with Alt
    kBreak,   // Ctrl+Break takes a place that yields nothing; Pause alone queues nothing
  };
  SDL_Scancode scancode;
  Rule rule;
  std::uint8_t code;
  std::uint8_t other = 0;
};

using Rule = FixedKey::Rule;

constexpr std::array<FixedKey, 32> kFixedKeys{{
    {SDL_SCANCODE_ESCAPE, Rule::kByte, kEscape},
    {SDL_SCANCODE_RETURN, Rule::kByte, 13, 10},
    {SDL_SCANCODE_KP_ENTER, Rule::kByte, 13, 10},
    {SDL_SCANCODE_BACKSPACE, Rule::kByte, 8, 127},
    {SDL_SCANCODE_TAB, Rule::kTab, 9},
    {SDL_SCANCODE_SPACE, Rule::kSpace, ' '},
    {SDL_SCANCODE_INSERT, Rule::kScan, scan_code::kInsert},
    {SDL_SCANCODE_DELETE, Rule::kScan, scan_code::kDelete},
    {SDL_SCANCODE_HOME, Rule::kScan, scan_code::kHome},
    {SDL_SCANCODE_END, Rule::kScan, scan_code::kEnd},
    {SDL_SCANCODE_PAGEUP, Rule::kScan, scan_code::kPageUp},
    {SDL_SCANCODE_PAGEDOWN, Rule::kScan, scan_code::kPageDown},
    {SDL_SCANCODE_UP, Rule::kScan, scan_code::kUp},
    {SDL_SCANCODE_DOWN, Rule::kScan, scan_code::kDown},
    {SDL_SCANCODE_LEFT, Rule::kScan, scan_code::kLeft},
    {SDL_SCANCODE_RIGHT, Rule::kScan, scan_code::kRight},
    {SDL_SCANCODE_KP_7, Rule::kKeypad, scan_code::kHome, '7'},
    {SDL_SCANCODE_KP_8, Rule::kKeypad, scan_code::kUp, '8'},
    {SDL_SCANCODE_KP_9, Rule::kKeypad, scan_code::kPageUp, '9'},
    {SDL_SCANCODE_KP_4, Rule::kKeypad, scan_code::kLeft, '4'},
    {SDL_SCANCODE_KP_5, Rule::kKeypad, 0, '5'},  // no cursor key: a place yielding nothing
    {SDL_SCANCODE_KP_6, Rule::kKeypad, scan_code::kRight, '6'},
    {SDL_SCANCODE_KP_1, Rule::kKeypad, scan_code::kEnd, '1'},
    {SDL_SCANCODE_KP_2, Rule::kKeypad, scan_code::kDown, '2'},
    {SDL_SCANCODE_KP_3, Rule::kKeypad, scan_code::kPageDown, '3'},
    {SDL_SCANCODE_KP_0, Rule::kKeypad, scan_code::kInsert, '0'},
    {SDL_SCANCODE_KP_PERIOD, Rule::kKeypad, scan_code::kDelete, '.'},
    {SDL_SCANCODE_KP_DIVIDE, Rule::kByte, '/'},
    {SDL_SCANCODE_KP_MULTIPLY, Rule::kByte, '*'},
    {SDL_SCANCODE_KP_MINUS, Rule::kByte, '-'},
    {SDL_SCANCODE_KP_PLUS, Rule::kByte, '+'},
    {SDL_SCANCODE_PAUSE, Rule::kBreak, 0},
}};

// The keypad's digit keys: the character with Num Lock on, the cursor key's scan code with
// it off. Shift turns Num Lock round for the key, as on the PC and under X.
KeyMapping keypadKey(const FixedKey& key, Modifiers held) {
  if (held.numLock != held.shift) return reportByte(key.other);
  if (key.code == 0) return report(KeyDown::dead());
  return reportScan(key.code);
}

KeyMapping mapFixedKey(const FixedKey& key, Modifiers held) {
  switch (key.rule) {
    case Rule::kByte:
      return reportByte(held.ctrl && key.other != 0 ? key.other : key.code);
    case Rule::kScan:
      return reportScan(key.code);
    case Rule::kKeypad:
      return keypadKey(key, held);
    case Rule::kTab:
      if (held.ctrl || held.alt) return nothingQueued();
      return held.shift ? reportScan(scan_code::kShiftTab) : reportByte(key.code);
    case Rule::kSpace:
      return held.alt ? nothingQueued() : reportByte(key.code);
    case Rule::kBreak:
      return held.ctrl ? report(KeyDown::dead()) : nothingQueued();
  }
  return nothingQueued();
}

const FixedKey* findFixedKey(SDL_Scancode scancode) {
  for (const FixedKey& key : kFixedKeys) {
    if (key.scancode == scancode) return &key;
  }
  return nullptr;
}

// The cursor keys as the keypad digits they stand for under --arrow-keys.
std::optional<std::uint8_t> steeringDigit(SDL_Scancode scancode) {
  switch (scancode) {
    case SDL_SCANCODE_UP:
      return '8';
    case SDL_SCANCODE_DOWN:
      return '2';
    case SDL_SCANCODE_LEFT:
      return '4';
    case SDL_SCANCODE_RIGHT:
      return '6';
    default:
      return std::nullopt;
  }
}

}  // namespace

KeyMapping mapKey(SDL_Scancode scancode, SDL_Keycode keycode, Uint16 modifiers, ArrowKeys arrows) {
  const bool ctrl = (modifiers & KMOD_CTRL) != 0;
  const bool alt = (modifiers & KMOD_ALT) != 0 && (modifiers & KMOD_MODE) == 0;
  const bool shift = (modifiers & KMOD_SHIFT) != 0;

  if (scancode == SDL_SCANCODE_F11) return {KeyMapping::Kind::kToggleFullscreen, {}};
  if (scancode == SDL_SCANCODE_F12) return {KeyMapping::Kind::kQuietScreenshot, {}};
  if (alt && (scancode == SDL_SCANCODE_RETURN || scancode == SDL_SCANCODE_KP_ENTER)) {
    return {KeyMapping::Kind::kToggleFullscreen, {}};
  }
  if (scancode >= SDL_SCANCODE_F1 && scancode <= SDL_SCANCODE_F12) {
    return reportScan(
        functionKeyScanCode(scancode - SDL_SCANCODE_F1 + 1, (modifiers & KMOD_SHIFT) != 0,
                            (modifiers & KMOD_CTRL) != 0, (modifiers & KMOD_ALT) != 0));
  }
  // A key the PC's keyboard handler kept for itself: it never reached a program's queue.
  if (scancode == SDL_SCANCODE_PRINTSCREEN)
    return {KeyMapping::Kind::kScreenshot, KeyDown::modifier()};
  if (arrows == ArrowKeys::kSteer) {
    if (const auto digit = steeringDigit(scancode)) return reportByte(*digit);
  }
  if (const FixedKey* fixed = findFixedKey(scancode)) {
    return mapFixedKey(*fixed, {ctrl, alt, shift, (modifiers & KMOD_NUM) != 0});
  }

  const MainKey* main = findMainKey(scancode);
  if (main == nullptr) return nothingQueued();  // modifiers, lock keys, keys the PC lacked
  const bool letter = main->plain >= 'a' && main->plain <= 'z';
  // The layout's own letter, where it has one.
  const char layoutLetter =
      keycode >= 'a' && keycode <= 'z' ? static_cast<char>(keycode) : (letter ? main->plain : 0);
  if (ctrl || alt)
    return report(heldMainKey(main->plain, main->pcScanCode, layoutLetter, ctrl, alt));
  char typed = shift ? main->shifted : main->plain;
  if (layoutLetter != 0) {
    const bool capital = shift != ((modifiers & KMOD_CAPS) != 0);
    typed = static_cast<char>(capital ? layoutLetter - 'a' + 'A' : layoutLetter);
  }
  return {KeyMapping::Kind::kText, KeyDown::of(KeyString::byte(static_cast<std::uint8_t>(typed)))};
}

KeyDown keyDownForText(std::string_view text) {
  if (text.size() == 1 && text[0] >= ' ' && text[0] <= '~') {
    return KeyDown::of(KeyString::byte(static_cast<std::uint8_t>(text[0])));
  }
  return KeyDown::dead();
}

}  // namespace ringhunt
