// The key table: each kind of key, the keypad by the event's own Num Lock state, and the
// keys the window keeps for itself.
#include "hosts/sdl/key_map.h"

#include <gtest/gtest.h>

#include "hosts/keyboard/scan_codes.h"

namespace ringhunt {
namespace {

using Kind = KeyMapping::Kind;

// Expected key-down for a key that gives one character byte. A number means one key here and
// another through scan(): byte(50) is the digit '2', while scan(50) is what Alt+M gives.
KeyDown byte(std::uint8_t b) { return KeyDown::of(KeyString::byte(b)); }
// Expected key-down for a key that gives a scan code instead of a character, such as a cursor key,
// a function key or a letter held with Alt.
KeyDown scan(std::uint8_t code) { return KeyDown::of(KeyString::extended(code)); }

// Runs mapKey over the table without its last argument, so the cursor keys are expected as scan
// codes; steering has its own test below. A kText row still expects a key: it is the guess from
// keycode and modifiers that the event pump falls back on when no typed text arrives in time.
TEST(KeyMap, EachKeyGivesItsKeyDown) {
  struct Case {
    // Printed with a failed check, since the row's codes alone would be hard to recognise.
    const char* name;
    SDL_Scancode scancode;
    SDL_Keycode keycode;
    // Modifier state carried by the event itself, lock keys included. Each row sets it directly,
    // so the result doesn't depend on the keyboard of the machine that runs the test.
    Uint16 mod;
    Kind kind;
    // Left as {} in the rows for fullscreen and the quiet screenshot, where the loop below doesn't
    // compare it.
    KeyDown key;
  };
  // Rows that differ in one input show what decides the result. A letter follows the keycode, not
  // the place: the Q key with keycode a gives 'a'. Shift and Caps Lock cancel out, so both
  // together give 'y', where Caps Lock alone gives 'Y'. Ctrl with a letter gives its number in the
  // alphabet, C being 3 and Z 26, with or without Shift. Shift turns keypad 6 back into the cursor
  // key even though Num Lock is on. Groups of scan codes run in order, so Ctrl+F10 is kCtrlF1 + 9
  // and Alt+9 is kAlt1 + 8.
  const Case cases[] = {
      {"letter", SDL_SCANCODE_A, SDLK_a, KMOD_NONE, Kind::kText, byte('a')},
      {"Shift+letter", SDL_SCANCODE_A, SDLK_a, KMOD_LSHIFT, Kind::kText, byte('A')},
      {"Caps Lock letter", SDL_SCANCODE_Y, SDLK_y, KMOD_CAPS, Kind::kText, byte('Y')},
      {"Shift+Caps Lock letter", SDL_SCANCODE_Y, SDLK_y, KMOD_CAPS | KMOD_RSHIFT, Kind::kText,
       byte('y')},
      {"a layout's own letter", SDL_SCANCODE_Q, SDLK_a, KMOD_NONE, Kind::kText, byte('a')},
      {"main-row digit", SDL_SCANCODE_6, SDLK_6, KMOD_NONE, Kind::kText, byte('6')},
      {"main-row digit, Num Lock on", SDL_SCANCODE_4, SDLK_4, KMOD_NUM, Kind::kText, byte('4')},
      {"punctuation with Shift", SDL_SCANCODE_SLASH, SDLK_SLASH, KMOD_LSHIFT, Kind::kText,
       byte('?')},
      {"Esc", SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, KMOD_NONE, Kind::kKeyDown, byte(27)},
      {"Enter", SDL_SCANCODE_RETURN, SDLK_RETURN, KMOD_NONE, Kind::kKeyDown, byte(13)},
      {"keypad Enter", SDL_SCANCODE_KP_ENTER, SDLK_KP_ENTER, KMOD_NONE, Kind::kKeyDown, byte(13)},
      {"Backspace", SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE, KMOD_NONE, Kind::kKeyDown, byte(8)},
      {"Tab", SDL_SCANCODE_TAB, SDLK_TAB, KMOD_NONE, Kind::kKeyDown, byte(9)},
      {"Shift+Tab", SDL_SCANCODE_TAB, SDLK_TAB, KMOD_LSHIFT, Kind::kKeyDown,
       scan(scan_code::kShiftTab)},
      {"space", SDL_SCANCODE_SPACE, SDLK_SPACE, KMOD_NONE, Kind::kKeyDown, byte(' ')},
      {"Ctrl+A", SDL_SCANCODE_A, SDLK_a, KMOD_LCTRL, Kind::kKeyDown, byte(1)},
      {"Ctrl+C is a byte, no break", SDL_SCANCODE_C, SDLK_c, KMOD_RCTRL, Kind::kKeyDown, byte(3)},
      {"Ctrl+Shift+Z", SDL_SCANCODE_Z, SDLK_z, KMOD_LCTRL | KMOD_LSHIFT, Kind::kKeyDown, byte(26)},
      {"Ctrl+Break", SDL_SCANCODE_PAUSE, SDLK_PAUSE, KMOD_LCTRL, Kind::kKeyDown, KeyDown::dead()},
      {"keypad 6, Num Lock on", SDL_SCANCODE_KP_6, SDLK_KP_6, KMOD_NUM, Kind::kKeyDown, byte('6')},
      {"keypad 5, Num Lock on", SDL_SCANCODE_KP_5, SDLK_KP_5, KMOD_NUM, Kind::kKeyDown, byte('5')},
      {"keypad 8, Num Lock off", SDL_SCANCODE_KP_8, SDLK_KP_8, KMOD_NONE, Kind::kKeyDown,
       scan(scan_code::kUp)},
      {"keypad 2, Num Lock off", SDL_SCANCODE_KP_2, SDLK_KP_2, KMOD_NONE, Kind::kKeyDown,
       scan(scan_code::kDown)},
      {"keypad 4, Num Lock off", SDL_SCANCODE_KP_4, SDLK_KP_4, KMOD_NONE, Kind::kKeyDown,
       scan(scan_code::kLeft)},
      {"keypad 6, Num Lock off", SDL_SCANCODE_KP_6, SDLK_KP_6, KMOD_NONE, Kind::kKeyDown,
       scan(scan_code::kRight)},
      {"keypad 6, Num Lock on and Shift", SDL_SCANCODE_KP_6, SDLK_KP_6, KMOD_NUM | KMOD_LSHIFT,
       Kind::kKeyDown, scan(scan_code::kRight)},
      {"keypad 5, Num Lock off", SDL_SCANCODE_KP_5, SDLK_KP_5, KMOD_NONE, Kind::kKeyDown,
       KeyDown::dead()},
      {"keypad minus", SDL_SCANCODE_KP_MINUS, SDLK_KP_MINUS, KMOD_NONE, Kind::kKeyDown, byte('-')},
      {"Home", SDL_SCANCODE_HOME, SDLK_HOME, KMOD_NONE, Kind::kKeyDown, scan(scan_code::kHome)},
      {"Up", SDL_SCANCODE_UP, SDLK_UP, KMOD_NONE, Kind::kKeyDown, scan(scan_code::kUp)},
      {"Right", SDL_SCANCODE_RIGHT, SDLK_RIGHT, KMOD_NUM, Kind::kKeyDown, scan(scan_code::kRight)},
      {"Page Down", SDL_SCANCODE_PAGEDOWN, SDLK_PAGEDOWN, KMOD_NONE, Kind::kKeyDown,
       scan(scan_code::kPageDown)},
      {"Insert", SDL_SCANCODE_INSERT, SDLK_INSERT, KMOD_NONE, Kind::kKeyDown,
       scan(scan_code::kInsert)},
      {"Delete", SDL_SCANCODE_DELETE, SDLK_DELETE, KMOD_NONE, Kind::kKeyDown,
       scan(scan_code::kDelete)},
      {"F1", SDL_SCANCODE_F1, SDLK_F1, KMOD_NONE, Kind::kKeyDown, scan(scan_code::kF1)},
      {"F10", SDL_SCANCODE_F10, SDLK_F10, KMOD_NONE, Kind::kKeyDown, scan(scan_code::kF10)},
      {"Shift+F1", SDL_SCANCODE_F1, SDLK_F1, KMOD_LSHIFT, Kind::kKeyDown,
       scan(scan_code::kShiftF1)},
      {"Ctrl+F10", SDL_SCANCODE_F10, SDLK_F10, KMOD_LCTRL, Kind::kKeyDown,
       scan(scan_code::kCtrlF1 + 9)},
      {"Alt+F1", SDL_SCANCODE_F1, SDLK_F1, KMOD_LALT, Kind::kKeyDown, scan(scan_code::kAltF1)},
      {"Alt+A", SDL_SCANCODE_A, SDLK_a, KMOD_LALT, Kind::kKeyDown, scan(30)},
      {"Alt+M", SDL_SCANCODE_M, SDLK_m, KMOD_RALT, Kind::kKeyDown, scan(50)},
      {"Alt+1", SDL_SCANCODE_1, SDLK_1, KMOD_LALT, Kind::kKeyDown, scan(scan_code::kAlt1)},
      {"Alt+9", SDL_SCANCODE_9, SDLK_9, KMOD_LALT, Kind::kKeyDown, scan(scan_code::kAlt1 + 8)},
      {"Alt+0", SDL_SCANCODE_0, SDLK_0, KMOD_LALT, Kind::kKeyDown, scan(scan_code::kAlt0)},
      {"Shift alone", SDL_SCANCODE_LSHIFT, SDLK_LSHIFT, KMOD_LSHIFT, Kind::kKeyDown,
       KeyDown::modifier()},
      {"Ctrl alone", SDL_SCANCODE_RCTRL, SDLK_RCTRL, KMOD_RCTRL, Kind::kKeyDown,
       KeyDown::modifier()},
      {"Alt alone", SDL_SCANCODE_LALT, SDLK_LALT, KMOD_LALT, Kind::kKeyDown, KeyDown::modifier()},
      {"Caps Lock", SDL_SCANCODE_CAPSLOCK, SDLK_CAPSLOCK, KMOD_NONE, Kind::kKeyDown,
       KeyDown::modifier()},
      {"Num Lock", SDL_SCANCODE_NUMLOCKCLEAR, SDLK_NUMLOCKCLEAR, KMOD_NUM, Kind::kKeyDown,
       KeyDown::modifier()},
      {"Scroll Lock", SDL_SCANCODE_SCROLLLOCK, SDLK_SCROLLLOCK, KMOD_NONE, Kind::kKeyDown,
       KeyDown::modifier()},
      {"F11", SDL_SCANCODE_F11, SDLK_F11, KMOD_NONE, Kind::kToggleFullscreen, {}},
      {"F12", SDL_SCANCODE_F12, SDLK_F12, KMOD_NONE, Kind::kQuietScreenshot, {}},
      {"Shift+F12", SDL_SCANCODE_F12, SDLK_F12, KMOD_RSHIFT, Kind::kQuietScreenshot, {}},
      {"Ctrl+F12", SDL_SCANCODE_F12, SDLK_F12, KMOD_LCTRL, Kind::kQuietScreenshot, {}},
      {"Shift+F11", SDL_SCANCODE_F11, SDLK_F11, KMOD_LSHIFT, Kind::kToggleFullscreen, {}},
      {"Alt+Enter", SDL_SCANCODE_RETURN, SDLK_RETURN, KMOD_LALT, Kind::kToggleFullscreen, {}},
      {"Alt+keypad Enter",
       SDL_SCANCODE_KP_ENTER,
       SDLK_KP_ENTER,
       KMOD_RALT,
       Kind::kToggleFullscreen,
       {}},
  };
  for (const Case& c : cases) {
    const KeyMapping mapping = mapKey(c.scancode, c.keycode, c.mod);
    EXPECT_EQ(mapping.kind, c.kind) << c.name;
    // The kinds the window keeps for itself are checked by kind only. A new row of another kind
    // needs its real key, because {} would then be compared.
    if (c.kind != Kind::kToggleFullscreen && c.kind != Kind::kQuietScreenshot) {
      EXPECT_EQ(mapping.key, c.key) << c.name;
    }
  }
}

// Print Screen has a kind apart from F12's kQuietScreenshot because it still counts as a key-down:
// the pump passes the modifier key on to the sink, while F12 reaches the sink not at all.
TEST(KeyMap, PrintScreenSavesAndQueuesNothing) {
  // Alt, Ctrl and Shift give other keys a different code or kind, as the table above shows, so
  // each is tried here to prove that it makes no difference to this key.
  for (const Uint16 mod : {KMOD_NONE, KMOD_LALT, KMOD_LCTRL, KMOD_LSHIFT}) {
    const KeyMapping mapping = mapKey(SDL_SCANCODE_PRINTSCREEN, SDLK_PRINTSCREEN, mod);
    EXPECT_EQ(mapping.kind, Kind::kScreenshot) << mod;
    EXPECT_EQ(mapping.key, KeyDown::modifier()) << mod;
  }
}

// Covers both settings for the four cursor keys, then checks that steering goes by the key and not
// by its result: keypad 8 without Num Lock also gives kUp, yet it must not become '8'.
TEST(KeyMap, ArrowKeysSteerOnlyWhenAskedTo) {
  struct Case {
    SDL_Scancode scancode;
    // The digit expected when steering, the one the keypad has in that direction. It also names
    // the row in a failure message.
    char digit;
    std::uint8_t scanCode;
  };
  const Case cases[] = {{SDL_SCANCODE_UP, '8', scan_code::kUp},
                        {SDL_SCANCODE_DOWN, '2', scan_code::kDown},
                        {SDL_SCANCODE_LEFT, '4', scan_code::kLeft},
                        {SDL_SCANCODE_RIGHT, '6', scan_code::kRight}};
  for (const Case& c : cases) {
    // SDL builds the keycode of a key without a character from its scancode, so this yields
    // SDLK_UP and its like without another column in the table.
    const SDL_Keycode keycode = SDL_SCANCODE_TO_KEYCODE(c.scancode);
    // With the last argument left out, the key must keep its scan code, so steering is something a
    // caller has to ask for.
    EXPECT_EQ(mapKey(c.scancode, keycode, KMOD_NONE).key, scan(c.scanCode)) << c.digit;
    // Num Lock and Shift decide between digit and scan code on the keypad. Here they must not: the
    // digit comes out under each of them.
    for (const Uint16 mod : {KMOD_NONE, KMOD_NUM, KMOD_LSHIFT}) {
      const KeyMapping steer = mapKey(c.scancode, keycode, mod, ArrowKeys::kSteer);
      EXPECT_EQ(steer.kind, Kind::kKeyDown) << c.digit;
      EXPECT_EQ(steer.key, byte(static_cast<std::uint8_t>(c.digit))) << c.digit << " " << mod;
    }
  }
  // The keypad's own cursor keys, and the other editing keys, are left as they are.
  EXPECT_EQ(mapKey(SDL_SCANCODE_KP_8, SDLK_KP_8, KMOD_NONE, ArrowKeys::kSteer).key,
            scan(scan_code::kUp));
  EXPECT_EQ(mapKey(SDL_SCANCODE_HOME, SDLK_HOME, KMOD_NONE, ArrowKeys::kSteer).key,
            scan(scan_code::kHome));
}

// Covers the other half of a kText key, the text that the system typed. One printable ASCII byte
// becomes that byte; the longer and the empty text below both give the dead key.
TEST(KeyMap, TypedTextIsOnePrintableByteOrAPlaceWithout) {
  EXPECT_EQ(keyDownForText("!"), byte('!'));
  EXPECT_EQ(keyDownForText("6"), byte('6'));
  // The tilde, 126, is the last printable ASCII character, so this holds the upper end of the
  // range.
  EXPECT_EQ(keyDownForText("~"), byte('~'));
  // In UTF-8 this one letter takes two bytes, 0xC3 and 0xA9. Neither may be passed on as a
  // character by itself.
  EXPECT_EQ(keyDownForText("\xc3\xa9"), KeyDown::dead());  // a letter with an accent
  // Empty text has no first byte to read, so it must be handled before any byte is looked at.
  EXPECT_EQ(keyDownForText(""), KeyDown::dead());
}

}  // namespace
}  // namespace ringhunt
