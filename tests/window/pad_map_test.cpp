// The pad table: each button's key-down, and the left stick pressing a direction once when
// it begins, by its dominant axis past the dead zone.
#include "hosts/sdl/pad_map.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ringhunt {
namespace {

// Takes a char so that rows can be written as '8' or 27. The cast keeps the value unsigned where
// char is signed.
KeyDown byte(char c) { return KeyDown::of(KeyString::byte(static_cast<std::uint8_t>(c))); }

TEST(PadMap, EveryButtonIsAKeyDown) {
  struct Case {
    SDL_GameControllerButton button;
    KeyDown key;
  };
  const Case cases[] = {
      {SDL_CONTROLLER_BUTTON_DPAD_UP, byte('8')},
      {SDL_CONTROLLER_BUTTON_DPAD_DOWN, byte('2')},
      {SDL_CONTROLLER_BUTTON_DPAD_LEFT, byte('4')},
      {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, byte('6')},
      {SDL_CONTROLLER_BUTTON_A, byte('5')},
      {SDL_CONTROLLER_BUTTON_START, byte('y')},
      {SDL_CONTROLLER_BUTTON_BACK, byte(27)},
      // The rest end the opening pause and queue nothing.
      {SDL_CONTROLLER_BUTTON_B, KeyDown::modifier()},
      {SDL_CONTROLLER_BUTTON_X, KeyDown::modifier()},
      {SDL_CONTROLLER_BUTTON_Y, KeyDown::modifier()},
      {SDL_CONTROLLER_BUTTON_GUIDE, KeyDown::modifier()},
      {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, KeyDown::modifier()},
      {SDL_CONTROLLER_BUTTON_RIGHTSTICK, KeyDown::modifier()},
      {SDL_CONTROLLER_BUTTON_MISC1, KeyDown::modifier()},
      {SDL_CONTROLLER_BUTTON_TOUCHPAD, KeyDown::modifier()},
  };
  for (const Case& c : cases) {
    // The table holds enum values, so SDL's own name for the button is printed to tell which row
    // failed.
    EXPECT_EQ(padButtonDown(c.button), c.key) << SDL_GameControllerGetStringForButton(c.button);
  }
}

// Feeds axis events to one stick and writes down the key strings it pressed ("-" for none).
std::string pressesOf(const std::vector<std::pair<SDL_GameControllerAxis, int>>& moves) {
  // One state lasts for the whole sequence, because a press depends on where the stick pointed
  // before. Each call starts with a new stick at rest.
  StickState stick;
  std::string presses;
  for (const auto& [axis, value] : moves) {
    const auto key = padAxisMoved(stick, axis, static_cast<std::int16_t>(value));
    // Every move adds a mark, pressed or not, so the position of a character in the result tells
    // which move caused it.
    presses += key ? std::string(key->key.view()) : "-";
  }
  return presses;
}

TEST(PadMap, TheStickPressesADirectionWhenItBegins) {
  constexpr auto X = SDL_CONTROLLER_AXIS_LEFTX, Y = SDL_CONTROLLER_AXIS_LEFTY;
  // The limit itself still counts as rest: kEdge presses nothing and kEdge + 1 presses '6'.
  constexpr int kEdge = kStickDeadZone;
  struct Case {
    const char* name;
    std::vector<std::pair<SDL_GameControllerAxis, int>> moves;
    const char* presses;
  };
  // The dominant axis row gives "6268": X at 20000 presses '6', Y at 25000 outweighs it and
  // presses '2', X at 30000 takes over with '6', and Y at -32768 presses '8'. That last size,
  // 32768, doesn't fit in 16 signed bits, so sizes must be compared in a wider type. In the first
  // row Y swings from one end to the other without a rest between and still presses anew. In the
  // tie, Y only equals X, so '4' stays the direction and nothing new is pressed.
  const Case cases[] = {
      {"each way once",
       {{X, 32767}, {X, 0}, {X, -32768}, {X, 0}, {Y, -32768}, {Y, 32767}},
       "6-4-82"},
      {"held: no repeat", {{X, 20000}, {X, 25000}, {X, 32767}, {X, 30000}}, "6---"},
      {"back to the centre presses nothing, then again", {{X, 30000}, {X, 100}, {X, 30000}}, "6-6"},
      {"at the dead zone rests, past it points", {{X, kEdge}, {X, kEdge + 1}, {Y, -kEdge}}, "-6-"},
      {"the dominant axis wins", {{X, 20000}, {Y, 25000}, {X, 30000}, {Y, -32768}}, "6268"},
      {"a tie goes to the horizontal", {{X, -20000}, {Y, 20000}}, "4-"},
      {"other axes change nothing",
       {{SDL_CONTROLLER_AXIS_RIGHTX, 32767}, {SDL_CONTROLLER_AXIS_TRIGGERLEFT, 32767}},
       "--"},
  };
  for (const Case& c : cases) EXPECT_EQ(pressesOf(c.moves), c.presses) << c.name;
}

}  // namespace
}  // namespace ringhunt
