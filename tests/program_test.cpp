// The program's outer loop: the opening text and pause, the end screens, the death sweep,
// the play-again prompt, and whole games replayed from a script.
#include "game/program.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "fixture.h"
#include "formats/trace.h"
#include "game/frame.h"
#include "game/hunters.h"
#include "hosts/session/live_trace.h"
#include "platform/keyboard.h"
#include "platform/text.h"

namespace ringhunt {
namespace {

using testing::LayerFixture;
using testing::traceOf;

// Drives the program's outer-loop functions one at a time on a fixture's layer, then runs whole
// games from a script. The single-step tests call showOpening, deathSweep, endOfGame or
// askPlayAgain and read back what the call leaves: pixels, ticks, the random state, keys still
// queued. Tests that need their own keys build a ScriptedHost and a Layer and open the screen
// before the call. The whole-game tests compare trace lines, and the last one sets an observer
// beside the trace in a single run.
class Program : public LayerFixture {
 protected:
  GameState state;
};

// The whole opening screen read back, cell by cell: each line's text from column 1 of its
// own row, in its colour, and nothing else anywhere.
TEST_F(Program, OpeningShowsSeventeenColouredLinesAndPausesFor910Ticks) {
  // The text is kept without its trailing blanks; the comparison pads it to the full row.
  struct Line {
    int colour;
    std::string text;
  };
  const Line kOpening[] = {
      {9, "You are the four dots that form a"},
      {9, "  circle."},
      {6, "Your goal is to evade the hunters,"},
      {6, "  small dots, and destroy them"},
      {6, "  by making them hit each other"},
      {6, "  instead of you."},
      {7, "Your health is displayed by the"},
      {7, "  color of your ring. The enemies"},
      {7, "  health is displayed by their color."},
      {7, "  A darker color means less health."},
      {7, "  Dark blue is the last color before"},
      {7, "  death."},
      {12, "You control your ring with the"},
      {12, "  numpad keys (with numlock):"},
      {12, "   -2, 4, 6 and 8 makes it move"},
      {12, "   -5 makes it stop"},
      {7, "   Esc ends the game"},
  };
  showOpening(layer());
  // No key is scripted here, so the pause runs its full length; the next test shows a key-down
  // cutting it short.
  EXPECT_EQ(host().ticks(), 910u);
  const testing::PixelAt pixels = testing::pixelsOf(layer().screen);
  for (int row = 1; row <= kTextRows; ++row) {
    // Rows below the seventeenth expect an empty text, which pads to a row of blanks, and an empty
    // colour set.
    const Line line = row <= 17 ? kOpening[row - 1] : Line{0, ""};
    std::string text;
    std::set<int> colours;
    for (int column = 1; column <= kTextColumns; ++column) {
      const testing::ReadCell cell = testing::readCell(pixels, row, column);
      text += cell.character;
      // Blank cells are left out, so a row passes only when its visible characters share one
      // colour.
      if (cell.character != ' ') colours.insert(cell.colour);
    }
    EXPECT_EQ(text, line.text + std::string(kTextColumns - line.text.size(), ' ')) << row;
    EXPECT_EQ(colours, row <= 17 ? std::set{line.colour} : std::set<int>{}) << row;
  }
  EXPECT_EQ(layer().text.colour, 7);
  // The cursor must stand on the row after the last line.
  EXPECT_EQ(layer().text.row, 18);
}

// The key at tick 0 is queued before the pause and does not end it; the first one at tick 12 does.
// The pause reads none of them away, so all three come out of the queue in the order they were
// pressed.
TEST_F(Program, KeysDuringTheOpeningPauseWaitForTheFirstFrame) {
  pressAt(0, "4");
  pressAt(12, "6");
  pressAt(12, "8");
  showOpening(layer());
  EXPECT_EQ(host().ticks(), 12u);
  EXPECT_EQ(pollKey(layer()), KeyString::byte('4'));
  EXPECT_EQ(pollKey(layer()), KeyString::byte('6'));
  EXPECT_EQ(pollKey(layer()), KeyString::byte('8'));
}

TEST_F(Program, EndScreensReadBack) {
  struct Case {
    FrameOutcome outcome;
    std::int16_t score;
    int row, column;
    std::string line;
  };
  // The won line starts at column 6 and the shorter died line at column 9. Only a score of 1 takes
  // the singular, so 0 and 2 stand on either side of it.
  const Case cases[] = {
      {FrameOutcome::kWon, 96, 6, 6, "You have reached 96 points!"},
      {FrameOutcome::kWon, 98, 6, 6, "You have reached 98 points!"},
      {FrameOutcome::kDied, 0, 6, 9, "You got 0 points!"},
      {FrameOutcome::kDied, 1, 6, 9, "You got 1 point!"},
      {FrameOutcome::kDied, 2, 6, 9, "You got 2 points!"},
  };
  for (const Case& c : cases) {
    // Esc at the prompt ends the program and leaves the screen as it stands.
    ScriptedHost host({{0, KeyDown::of(KeyString::byte(kEscape))}}, 0);
    Layer end(host);
    openScreen(end);
    setTextColour(end, 7);
    GameState game;
    game.score = c.score;
    EXPECT_THROW(endOfGame(game, c.outcome, end), ProgramExit);
    // textAt reads the fixture's own layer, so that layer is dropped, made afresh by layer() and
    // given a copy of the end screen. The layer goes before the host because a Layer is built on
    // its host.
    layer_.reset();
    host_.reset();
    layer().screen = end.screen;
    EXPECT_EQ(textAt(c.row, c.column, static_cast<int>(c.line.size())), c.line);
    EXPECT_EQ(textAt(7, 9, 17), "Play again? (y/n)");
  }
}

TEST_F(Program, DeathSweepTurnsEveryBlackPixelRedWithOneDrawPerPosition) {
  setPixel(layer().screen, 10, 10, 9);
  setPixel(layer().screen, 319, 199, 14);
  // A copy taken before the sweep and advanced by hand. The sweep visits one row and one column
  // more than the screen has: 201 * 321 is 64521 draws for 64000 pixels. Equal states at the end
  // mean that positions outside the screen, and those already coloured, use up a draw too; a
  // changed count would shift every later random number.
  RandomSource expected = layer().random;
  for (int i = 0; i < 201 * 321; ++i) randomUnit(expected);
  deathSweep(layer());
  EXPECT_EQ(layer().random.state, expected.state);
  EXPECT_EQ(pixel(10, 10), 9);
  EXPECT_EQ(pixel(319, 199), 14);
  int light = 0;
  for (auto p : layer().screen.pixels) {
    // Black is not in the list, so one pixel the sweep passed over fails here.
    ASSERT_TRUE(p == 4 || p == 12 || p == 9 || p == 14);
    light += p == 12;
  }
  // About one pixel in three turns light red: 64000 / 3 is 21333, and chance alone strays by
  // little more than a hundred, so 1000 leaves ample room.
  EXPECT_NEAR(light, kScreenPixels / 3, 1000);
}

TEST_F(Program, PromptFoldsCaseAndIgnoresOtherKeys) {
  struct Case {
    std::vector<const char*> keys;
    bool playsAgain;
  };
  // Each list ends with the key that decides; those before it must be read and passed over.
  for (const Case& c : {Case{{"x", "ext:21", "Y"}, true}, Case{{"q", "y"}, true},
                        Case{{"N"}, false}, Case{{"n"}, false}, Case{{"5", "esc"}, false}}) {
    ScriptEvents events;
    for (const char* token : c.keys) events.push_back({3, testing::key(token)});
    ScriptedHost host(events, 0);
    Layer prompt(host);
    openScreen(prompt);
    GameState game;
    // The health and the pixel are marks left by an old game, which a new start has to clear.
    game.hunters.hunterHealth[7] = 3;
    setPixel(prompt.screen, 5, 5, 5);
    if (c.playsAgain) {
      askPlayAgain(game, prompt);
      EXPECT_EQ(game.hunters.hunterHealth[7], 0);
      EXPECT_EQ(prompt.screen.pixels[5 * kScreenWidth + 5], 0);
    } else {
      EXPECT_THROW(askPlayAgain(game, prompt), ProgramExit);
    }
    // All keys of a case arrive at tick 3, so passing over the ignored ones costs no time.
    EXPECT_EQ(host.ticks(), 3u) << c.keys.front();
  }
}

// std::get throws when the script did not parse, so a mistyped script fails its test instead of
// running without keys.
ScriptEvents eventsOf(std::string_view script) {
  return std::get<Script>(parseScript(script)).events;
}

TEST(WholeGame, TraceIsIdenticalAcrossRuns) {
  const auto events = eventsOf("1 mod\n40 6\n80 2\n120 4\n160 8\n5000 n\n");
  const auto first = traceOf(events, 777777);
  const auto second = traceOf(events, 777777);
  // Two nearly empty traces would be equal as well, so the length is checked first.
  ASSERT_GT(first.size(), 50u);
  EXPECT_EQ(first, second);
  EXPECT_EQ(first.back(), "end 5000");
  // The line before the closing one is the lost game's last frame; the prompt after it adds no
  // line.
  EXPECT_NE(first[first.size() - 2].find(" D "), std::string::npos);
}

TEST(WholeGame, PlayAgainStartsANewGameAndFramesCountOn) {
  const auto lines = traceOf(eventsOf("1 mod\n3000 Y\n6000 esc\n"), 12345);
  int died = 0;
  std::string firstOfSecondGame;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].find(" D ") != std::string::npos) {
      // With no trace lines from the prompt, the line after the first death is the second game's
      // first frame.
      if (++died == 1 && i + 1 < lines.size()) firstOfSecondGame = lines[i + 1];
    }
  }
  EXPECT_EQ(died, 2);
  // The second game's first frame begins at the tick of the "Y", with full health.
  EXPECT_TRUE(firstOfSecondGame.find(" 3000 ") != std::string::npos) << firstOfSecondGame;
  EXPECT_NE(firstOfSecondGame.find(" 45 0 0 C "), std::string::npos) << firstOfSecondGame;
  EXPECT_EQ(lines.back(), "end 6000");
}

// An observer beside the trace sees every game's start and every frame the trace holds, in
// the same state.
TEST(WholeGame, ObserverSeesEachGameAndEachFrameTheTraceHolds) {
  // A trace line from its ring position on: the frame's number and tick are the host's own.
  const auto fromRing = [](std::string_view line) {
    // Drops the word "frame", the number and the tick: "frame 1 3 rest" becomes "rest".
    for (int field = 0; field < 3; ++field) line.remove_prefix(line.find(' ') + 1);
    return std::string(line);
  };
  struct Watcher final : GameObserver {
    void gameStarted(const GameState& state, const Screen& screen) override {
      gameStarts.push_back({state.health, state.score, screenCrc(screen)});
    }
    void frameEnded(const GameState& s, FrameOutcome outcome, const Screen& screen) override {
      // The observer is not told the frame's number or tick, so zeros fill those fields until
      // fromRing cuts them off.
      frames.push_back(frameTraceLine(0, 0, s, outcome, screenCrc(screen)));
    }
    std::vector<std::tuple<int, int, std::uint32_t>> gameStarts;
    std::vector<std::string> frames;
  } watcher;
  ScriptedHost host(eventsOf("1 mod\n3000 Y\n6000 esc\n"), 12345);
  std::vector<std::string> traced;
  TickCount count;
  LiveTrace trace(count, [&](std::string_view line) {
    if (line.starts_with("frame ")) traced.push_back(fromRing(line));
  });
  std::optional<Layer> layer;
  EXPECT_EQ(runTraced(host, count, layer, &trace, &watcher).status, 0);
  // A game is announced at full health, with no score and on a black screen, the second one just
  // like the first.
  const std::tuple<int, int, std::uint32_t> fresh{kStartingHealth, 0, screenCrc(Screen{})};
  EXPECT_EQ(watcher.gameStarts, (std::vector{fresh, fresh}));
  std::vector<std::string> observed;
  for (const std::string& line : watcher.frames) observed.push_back(fromRing(line));
  EXPECT_EQ(observed, traced);
}

}  // namespace
}  // namespace ringhunt
