// The key table. PC scan codes are those of the PC keyboard's scan code set 1, which the
// BIOS hands over as the second byte for keys without a character.
#include "hosts/sdl/key_map.h"

#include <array>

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

// F1..F10 are contiguous in each group; F11 and F12 came later and sit elsewhere.
std::uint8_t functionKeyCode(int n, Uint16 modifiers) {  // n = 1..12
  struct Group {
    std::uint8_t f1, f11;
  };
  Group group{59, 133};  // alone
  if (modifiers & KMOD_SHIFT) group = {84, 135};
  if (modifiers & KMOD_CTRL) group = {94, 137};
  if (modifiers & KMOD_ALT) group = {104, 139};
  return static_cast<std::uint8_t>(n <= 10 ? group.f1 + n - 1 : group.f11 + n - 11);
}

KeyMapping report(KeyDown key) { return {KeyMapping::Kind::kKeyDown, key}; }
KeyMapping reportByte(std::uint8_t byte) { return report(KeyDown::of(KeyString::byte(byte))); }
KeyMapping reportScan(std::uint8_t code) { return report(KeyDown::of(KeyString::extended(code))); }
KeyMapping nothingQueued() { return report(KeyDown::modifier()); }

// The keypad's digit keys: the character with Num Lock on, the cursor key's scan code with
// it off. Shift turns Num Lock round for the key, as on the PC and under X.
KeyMapping keypadKey(char digit, std::uint8_t cursorCode, Uint16 modifiers) {
  const bool numLock = (modifiers & KMOD_NUM) != 0;
  const bool shift = (modifiers & KMOD_SHIFT) != 0;
  if (numLock != shift) return reportByte(static_cast<std::uint8_t>(digit));
  if (cursorCode == 0) return report(KeyDown::dead());  // keypad 5 is no cursor key
  return reportScan(cursorCode);
}

}  // namespace

KeyMapping mapKey(SDL_Scancode scancode, SDL_Keycode keycode, Uint16 modifiers) {
  const bool ctrl = (modifiers & KMOD_CTRL) != 0;
  const bool alt = (modifiers & KMOD_ALT) != 0 && (modifiers & KMOD_MODE) == 0;
  const bool shift = (modifiers & KMOD_SHIFT) != 0;

  if (scancode == SDL_SCANCODE_F11) return {KeyMapping::Kind::kToggleFullscreen, {}};
  if (alt && (scancode == SDL_SCANCODE_RETURN || scancode == SDL_SCANCODE_KP_ENTER)) {
    return {KeyMapping::Kind::kToggleFullscreen, {}};
  }
  if (scancode >= SDL_SCANCODE_F1 && scancode <= SDL_SCANCODE_F12) {
    return reportScan(functionKeyCode(scancode - SDL_SCANCODE_F1 + 1, modifiers));
  }

  switch (scancode) {
    case SDL_SCANCODE_ESCAPE:
      return reportByte(kEscape);
    case SDL_SCANCODE_RETURN:
    case SDL_SCANCODE_KP_ENTER:
      return reportByte(ctrl ? 10 : 13);
    case SDL_SCANCODE_BACKSPACE:
      return reportByte(ctrl ? 127 : 8);
    case SDL_SCANCODE_TAB:
      if (ctrl || alt) return nothingQueued();
      return shift ? reportScan(15) : reportByte(9);
    case SDL_SCANCODE_SPACE:
      return alt ? nothingQueued() : reportByte(' ');
    // The cursor and editing keys of their own block.
    case SDL_SCANCODE_INSERT:
      return reportScan(82);
    case SDL_SCANCODE_DELETE:
      return reportScan(83);
    case SDL_SCANCODE_HOME:
      return reportScan(71);
    case SDL_SCANCODE_END:
      return reportScan(79);
    case SDL_SCANCODE_PAGEUP:
      return reportScan(73);
    case SDL_SCANCODE_PAGEDOWN:
      return reportScan(81);
    case SDL_SCANCODE_UP:
      return reportScan(72);
    case SDL_SCANCODE_DOWN:
      return reportScan(80);
    case SDL_SCANCODE_LEFT:
      return reportScan(75);
    case SDL_SCANCODE_RIGHT:
      return reportScan(77);
    // The keypad.
    case SDL_SCANCODE_KP_7:
      return keypadKey('7', 71, modifiers);
    case SDL_SCANCODE_KP_8:
      return keypadKey('8', 72, modifiers);
    case SDL_SCANCODE_KP_9:
      return keypadKey('9', 73, modifiers);
    case SDL_SCANCODE_KP_4:
      return keypadKey('4', 75, modifiers);
    case SDL_SCANCODE_KP_5:
      return keypadKey('5', 0, modifiers);
    case SDL_SCANCODE_KP_6:
      return keypadKey('6', 77, modifiers);
    case SDL_SCANCODE_KP_1:
      return keypadKey('1', 79, modifiers);
    case SDL_SCANCODE_KP_2:
      return keypadKey('2', 80, modifiers);
    case SDL_SCANCODE_KP_3:
      return keypadKey('3', 81, modifiers);
    case SDL_SCANCODE_KP_0:
      return keypadKey('0', 82, modifiers);
    case SDL_SCANCODE_KP_PERIOD:
      return keypadKey('.', 83, modifiers);
    case SDL_SCANCODE_KP_DIVIDE:
      return reportByte('/');
    case SDL_SCANCODE_KP_MULTIPLY:
      return reportByte('*');
    case SDL_SCANCODE_KP_MINUS:
      return reportByte('-');
    case SDL_SCANCODE_KP_PLUS:
      return reportByte('+');
    // Ctrl+Break: a place in the queue that yields nothing.
    case SDL_SCANCODE_PAUSE:
      return ctrl ? report(KeyDown::dead()) : nothingQueued();
    default:
      break;
  }

  const MainKey* main = findMainKey(scancode);
  if (main == nullptr) return nothingQueued();  // modifiers, lock keys, keys the PC lacked
  const bool letter = main->plain >= 'a' && main->plain <= 'z';
  // The layout's own letter, where it has one.
  const char layoutLetter =
      keycode >= 'a' && keycode <= 'z' ? static_cast<char>(keycode) : (letter ? main->plain : 0);
  if (ctrl) {
    if (alt || layoutLetter == 0) return nothingQueued();
    return reportByte(static_cast<std::uint8_t>(layoutLetter - 'a' + 1));
  }
  if (alt) {
    // Scan codes name the key's place on the keyboard, whatever the layout prints on it.
    if (layoutLetter != 0) return reportScan(main->pcScanCode);
    if (main->plain >= '1' && main->plain <= '9') {
      return reportScan(static_cast<std::uint8_t>(120 + main->plain - '1'));
    }
    if (main->plain == '0') return reportScan(129);
    return nothingQueued();
  }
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
