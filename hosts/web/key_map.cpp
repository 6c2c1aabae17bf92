// The browser's key table. PC scan codes are those of the PC keyboard's scan code set 1,
// which the BIOS hands over as the second byte for keys without a character.
#include "hosts/web/key_map.h"

#include <array>
#include <cstdint>

#include "hosts/keyboard/pc_keys.h"
#include "hosts/keyboard/scan_codes.h"

namespace ringhunt {
namespace {

struct MainKey {
  std::string_view code;
  std::uint8_t pcScanCode;
  char plain, shifted;  // as typed on a US keyboard
};

// The character keys of the main block, by the names browsers give their places.
constexpr std::array<MainKey, 48> kMainKeys{{
    {"KeyA", 30, 'a', 'A'},         {"KeyB", 48, 'b', 'B'},       {"KeyC", 46, 'c', 'C'},
    {"KeyD", 32, 'd', 'D'},         {"KeyE", 18, 'e', 'E'},       {"KeyF", 33, 'f', 'F'},
    {"KeyG", 34, 'g', 'G'},         {"KeyH", 35, 'h', 'H'},       {"KeyI", 23, 'i', 'I'},
    {"KeyJ", 36, 'j', 'J'},         {"KeyK", 37, 'k', 'K'},       {"KeyL", 38, 'l', 'L'},
    {"KeyM", 50, 'm', 'M'},         {"KeyN", 49, 'n', 'N'},       {"KeyO", 24, 'o', 'O'},
    {"KeyP", 25, 'p', 'P'},         {"KeyQ", 16, 'q', 'Q'},       {"KeyR", 19, 'r', 'R'},
    {"KeyS", 31, 's', 'S'},         {"KeyT", 20, 't', 'T'},       {"KeyU", 22, 'u', 'U'},
    {"KeyV", 47, 'v', 'V'},         {"KeyW", 17, 'w', 'W'},       {"KeyX", 45, 'x', 'X'},
    {"KeyY", 21, 'y', 'Y'},         {"KeyZ", 44, 'z', 'Z'},       {"Digit1", 2, '1', '!'},
    {"Digit2", 3, '2', '@'},        {"Digit3", 4, '3', '#'},      {"Digit4", 5, '4', '$'},
    {"Digit5", 6, '5', '%'},        {"Digit6", 7, '6', '^'},      {"Digit7", 8, '7', '&'},
    {"Digit8", 9, '8', '*'},        {"Digit9", 10, '9', '('},     {"Digit0", 11, '0', ')'},
    {"Minus", 12, '-', '_'},        {"Equal", 13, '=', '+'},      {"BracketLeft", 26, '[', '{'},
    {"BracketRight", 27, ']', '}'}, {"Backslash", 43, '\\', '|'}, {"Semicolon", 39, ';', ':'},
    {"Quote", 40, '\'', '"'},       {"Backquote", 41, '`', '~'},  {"Comma", 51, ',', '<'},
    {"Period", 52, '.', '>'},       {"Slash", 53, '/', '?'},      {"IntlBackslash", 86, '\\', '|'},
}};

struct KeypadKey {
  std::string_view code;
  char character;           // with Num Lock on
  std::uint8_t cursorCode;  // with it off; 0 for keypad 5, which is no cursor key
};

constexpr std::array<KeypadKey, 11> kKeypadKeys{{
    {"Numpad7", '7', scan_code::kHome},
    {"Numpad8", '8', scan_code::kUp},
    {"Numpad9", '9', scan_code::kPageUp},
    {"Numpad4", '4', scan_code::kLeft},
    {"Numpad5", '5', 0},
    {"Numpad6", '6', scan_code::kRight},
    {"Numpad1", '1', scan_code::kEnd},
    {"Numpad2", '2', scan_code::kDown},
    {"Numpad3", '3', scan_code::kPageDown},
    {"Numpad0", '0', scan_code::kInsert},
    {"NumpadDecimal", '.', scan_code::kDelete},
}};

struct NamedKey {
  std::string_view code;
  std::uint8_t pcScanCode;
};

// The cursor and editing keys of their own block.
constexpr std::array<NamedKey, 10> kEditingKeys{{
    {"Insert", scan_code::kInsert},
    {"Delete", scan_code::kDelete},
    {"Home", scan_code::kHome},
    {"End", scan_code::kEnd},
    {"PageUp", scan_code::kPageUp},
    {"PageDown", scan_code::kPageDown},
    {"ArrowUp", scan_code::kUp},
    {"ArrowDown", scan_code::kDown},
    {"ArrowLeft", scan_code::kLeft},
    {"ArrowRight", scan_code::kRight},
}};

constexpr std::array<std::pair<std::string_view, char>, 4> kKeypadOperators{{
    {"NumpadDivide", '/'},
    {"NumpadMultiply", '*'},
    {"NumpadSubtract", '-'},
    {"NumpadAdd", '+'},
}};

template <typename Table>
const typename Table::value_type* find(const Table& table, std::string_view code) {
  for (const auto& entry : table) {
    if (entry.code == code) return &entry;
  }
  return nullptr;
}

BrowserKeyMapping report(KeyDown key) { return {BrowserKeyMapping::Kind::kKeyDown, key, false}; }
BrowserKeyMapping reportByte(std::uint8_t byte) {
  return report(KeyDown::of(KeyString::byte(byte)));
}
BrowserKeyMapping reportScan(std::uint8_t code) {
  return report(KeyDown::of(KeyString::extended(code)));
}
BrowserKeyMapping nothingQueued() { return report(KeyDown::modifier()); }

// 1..12 for "F1".."F12", else 0.
int functionKeyNumber(std::string_view code) {
  if (code.size() < 2 || code.size() > 3 || code[0] != 'F') return 0;
  int n = 0;
  for (const char c : code.substr(1)) {
    if (c < '0' || c > '9') return 0;
    n = n * 10 + (c - '0');
  }
  return n >= 1 && n <= 12 ? n : 0;
}

bool isPrintableAscii(std::string_view text) {
  return text.size() == 1 && text[0] >= ' ' && text[0] <= '~';
}

// One character outside ASCII, in UTF-8: a lead byte and as many continuation bytes as it
// announces.
bool isOneOtherCharacter(std::string_view text) {
  if (text.empty()) return false;
  const auto lead = static_cast<unsigned char>(text[0]);
  std::size_t length = 0;
  if ((lead & 0xE0) == 0xC0) length = 2;
  if ((lead & 0xF0) == 0xE0) length = 3;
  if ((lead & 0xF8) == 0xF0) length = 4;
  return length != 0 && text.size() == length;
}

// The keypad: the character with Num Lock on, the cursor key's scan code with it off. The
// browser has already turned Num Lock round for Shift: a key that typed a character had it on.
BrowserKeyMapping keypadKey(const KeypadKey& pad, std::string_view typed) {
  if (typed.size() == 1) return reportByte(static_cast<std::uint8_t>(pad.character));
  if (pad.cursorCode == 0) return report(KeyDown::dead());
  return reportScan(pad.cursorCode);
}

BrowserKeyMapping mainKey(const MainKey& main, const BrowserKey& event) {
  const bool letter = main.plain >= 'a' && main.plain <= 'z';
  // The layout's own letter, where it has one.
  char layoutLetter = letter ? main.plain : 0;
  if (event.key.size() == 1) {
    const char typed = event.key[0];
    if (typed >= 'a' && typed <= 'z') layoutLetter = typed;
    if (typed >= 'A' && typed <= 'Z') layoutLetter = static_cast<char>(typed - 'A' + 'a');
  }
  if (event.ctrl || event.alt) {
    return report(heldMainKey(main.plain, main.pcScanCode, layoutLetter, event.ctrl, event.alt));
  }
  if (isPrintableAscii(event.key)) return reportByte(static_cast<std::uint8_t>(event.key[0]));
  if (isOneOtherCharacter(event.key)) return report(KeyDown::dead());
  // A dead key of the layout, or a key the browser could not name: its US character.
  return reportByte(static_cast<std::uint8_t>(event.shift ? main.shifted : main.plain));
}

BrowserKeyMapping mapKeyDown(const BrowserKey& event) {
  const std::string_view code = event.code;
  const bool ctrl = event.ctrl, alt = event.alt, shift = event.shift;

  // The browser's fullscreen shows the page alone, which fills the screen just as well; a
  // page cannot reliably keep F11 from the browser anyway.
  if (code == "F11") return {BrowserKeyMapping::Kind::kBrowsers, {}, false};
  if (alt && (code == "Enter" || code == "NumpadEnter")) {
    return {BrowserKeyMapping::Kind::kToggleFullscreen, {}, true};
  }
  if (const int n = functionKeyNumber(code); n != 0)
    return reportScan(functionKeyScanCode(n, event.shift, event.ctrl, event.alt));

  if (code == "Escape") return reportByte(kEscape);
  if (code == "Enter" || code == "NumpadEnter") return reportByte(ctrl ? 10 : 13);
  if (code == "Backspace") return reportByte(ctrl ? 127 : 8);
  if (code == "Tab") {
    if (ctrl || alt) return nothingQueued();
    return shift ? reportScan(scan_code::kShiftTab) : reportByte(9);
  }
  if (code == "Space") return alt ? nothingQueued() : reportByte(' ');
  if (const NamedKey* editing = find(kEditingKeys, code)) return reportScan(editing->pcScanCode);
  if (const KeypadKey* pad = find(kKeypadKeys, code)) return keypadKey(*pad, event.key);
  for (const auto& [name, character] : kKeypadOperators) {
    if (name == code) return reportByte(static_cast<std::uint8_t>(character));
  }
  // Ctrl+Break: a place in the queue that yields nothing.
  if (code == "Pause") return ctrl ? report(KeyDown::dead()) : nothingQueued();
  if (const MainKey* main = find(kMainKeys, code)) return mainKey(*main, event);
  return nothingQueued();  // modifiers, lock keys, keys the PC lacked
}

}  // namespace

BrowserKeyMapping mapBrowserKey(const BrowserKey& event) {
  BrowserKeyMapping mapping = mapKeyDown(event);
  if (mapping.kind == BrowserKeyMapping::Kind::kKeyDown &&
      mapping.key.kind != KeyDown::Kind::kModifier) {
    const int function = functionKeyNumber(event.code);
    mapping.keptFromBrowser = !event.ctrl && !event.alt && !event.meta && function == 0;
  }
  return mapping;
}

}  // namespace ringhunt
