// runProgram and its screens.
#include "game/program.h"

#include <array>
#include <string_view>

#include "game/frame.h"
#include "game/hunters.h"
#include "platform/clock.h"
#include "platform/keyboard.h"
#include "platform/layer.h"

namespace ringhunt {
namespace {

constexpr std::int32_t kOpeningPauseSeconds = 50;
constexpr std::int16_t kNoColourChange = -1;

struct OpeningLine {
  std::int16_t colour;  // kNoColourChange where the colour stays
  std::string_view text;
};

// The size must match the entries: a missing one would be filled with colour 0 and an empty text,
// and printed as such.
constexpr std::array<OpeningLine, 17> kOpening{{
    {9, "You are the four dots that form a"},
    {kNoColourChange, "  circle."},
    {6, "Your goal is to evade the hunters,"},
    {kNoColourChange, "  small dots, and destroy them"},
    {kNoColourChange, "  by making them hit each other"},
    {kNoColourChange, "  instead of you."},
    {7, "Your health is displayed by the"},
    {kNoColourChange, "  color of your ring. The enemies"},
    {kNoColourChange, "  health is displayed by their color."},
    {kNoColourChange, "  A darker color means less health."},
    {kNoColourChange, "  Dark blue is the last color before"},
    {kNoColourChange, "  death."},
    {12, "You control your ring with the"},
    {kNoColourChange, "  numpad keys (with numlock):"},
    {kNoColourChange, "   -2, 4, 6 and 8 makes it move"},
    {kNoColourChange, "   -5 makes it stop"},
    {7, "   Esc ends the game"},
}};

// The frames of a game under way, to its end.
FrameOutcome playFrames(GameState& state, Layer& layer, GameObserver& observer) {
  // The observer is told of the last frame too, with its outcome, before the loop returns.
  for (;;) {
    observer.frameStarting();
    const FrameOutcome outcome = runFrame(state, layer);
    observer.frameEnded(state, outcome, layer.screen);
    if (outcome != FrameOutcome::kContinue) return outcome;
  }
}

// The clear comes first because hunters collide with whatever is lit, and text left on the screen
// would cost them health. The observer is called once startGame has placed the ring.
FrameOutcome playGame(GameState& state, Layer& layer, GameObserver& observer) {
  clearScreen(layer);
  startGame(state, layer);
  observer.gameStarted(state, layer.screen);
  return playFrames(state, layer, observer);
}

}  // namespace

void runProgram(Layer& layer) {
  GameObserver unobserved;
  runProgram(layer, unobserved);
}

void runProgram(Layer& layer, GameObserver& observer) {
  // One record for the whole run: its hunter table starts all zero and outlives each game.
  GameState state;
  openScreen(layer);
  // The clock is read before the opening is shown, so the time a player spends reading it has no
  // part in the seed.
  seedRandom(layer.random, clockSeconds(layer));
  showOpening(layer);
  // The game is played out while the arguments are evaluated, and endOfGame then sees its final
  // score through the reference. The loop ends only from inside, through endProgram.
  for (;;) endOfGame(state, playGame(state, layer, observer), layer);
}

// Takes up the caller's state in mid-game: the first game skips the opening, the seeding, the
// clear and startGame, and later ones run as in runProgram.
void resumeProgram(Layer& layer, GameState& state, GameObserver& observer) {
  endOfGame(state, playFrames(state, layer, observer), layer);
  for (;;) endOfGame(state, playGame(state, layer, observer), layer);
}

void showOpening(Layer& layer) {
  setCursor(layer, 1, 1);
  for (const OpeningLine& line : kOpening) {
    // A colour holds until the next entry that sets one, so the 9 of the first line also covers "
    // circle.".
    if (line.colour != kNoColourChange) setTextColour(layer, line.colour);
    printLine(layer, line.text);
  }
  pauseForKey(layer, kOpeningPauseSeconds);
}

// Any outcome but kWon is treated as a death. A win needs a score above 95, so only the death text
// has to handle a single point.
void endOfGame(GameState& state, FrameOutcome outcome, Layer& layer) {
  if (outcome == FrameOutcome::kWon) {
    setCursor(layer, 6, 6);
    printText(layer, "You have reached");
    printNumber(layer, state.score);
    printLine(layer, "points!");
  } else {
    // The sweep runs before the text is printed, as it recolours every black pixel it finds.
    deathSweep(layer);
    setCursor(layer, 6, 9);
    printText(layer, "You got");
    printNumber(layer, state.score);
    printLine(layer, state.score == 1 ? "point!" : "points!");
  }
  setCursor(layer, 7, 9);
  printLine(layer, "Play again? (y/n)");
  askPlayAgain(state, layer);
}

void deathSweep(Layer& layer) {
  // Both limits are inclusive, and each position costs a draw from the source that places the next
  // ring, so changing a limit changes the following game.
  for (std::int16_t y = 0; y <= kScreenHeight; ++y) {
    for (std::int16_t x = 0; x <= kScreenWidth; ++x) {
      // One draw for every position, black or not; nothing changes the pixel between its
      // read and its write, so a single read decides both colours.
      const bool black = getPixel(layer.screen, x, y) == 0;
      const int r = randomBelow(layer.random, 3);
      // One black pixel in three on average turns 12 and the rest 4; lit pixels keep their colour.
      if (black) setPixel(layer.screen, x, y, r == 0 ? 12 : 4);
    }
    layer.host.sweepRowDone(y);
  }
}

void askPlayAgain(GameState& state, Layer& layer) {
  for (;;) {
    // Lowering the case lets Y and N answer as well; any other key, or none, polls again.
    const KeyString key = toLowerCase(pollKey(layer));
    if (key.is(kEscape) || key.is('n')) endProgram(layer);
    if (key.is('y')) {
      // startGame leaves the hunter table alone, so without this the last game's hunters would
      // carry on into the new one.
      resetHunters(state.hunters);
      clearScreen(layer);
      return;
    }
  }
}

}  // namespace ringhunt
