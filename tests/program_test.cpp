// The program's outer loop: the opening text and pause, the end screens, the death sweep,
// the play-again prompt, and whole games replayed from a script.
#include "game/program.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fixture.h"
#include "game/frame.h"
#include "game/hunters.h"
#include "platform/keyboard.h"

namespace ringhunt {
namespace {

using testing::LayerFixture;

class Program : public LayerFixture {
 protected:
  // The colour of the first lit pixel in text row `row`, or 0.
  int rowColour(int row) {
    for (int y = 8 * (row - 1); y < 8 * row; ++y) {
      for (int x = 0; x < kScreenWidth; ++x) {
        if (pixel(x, y) != 0) return pixel(x, y);
      }
    }
    return 0;
  }
  GameState state;
};

TEST_F(Program, OpeningShowsSeventeenColouredLinesAndPausesFor910Ticks) {
  showOpening(layer());
  EXPECT_EQ(host().ticks(), 910u);
  EXPECT_EQ(textAt(1, 1, 34), "You are the four dots that form a ");
  EXPECT_EQ(textAt(9, 1, 38), "  health is displayed by their color. ");
  EXPECT_EQ(textAt(17, 1, 22), "   Esc ends the game  ");
  const int colours[] = {9, 9, 6, 6, 6, 6, 7, 7, 7, 7, 7, 7, 12, 12, 12, 12, 7, 0};
  for (int row = 1; row <= 18; ++row) EXPECT_EQ(rowColour(row), colours[row - 1]) << row;
  EXPECT_EQ(layer().text.colour, 7);
  EXPECT_EQ(layer().text.row, 18);
}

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
  RandomSource expected = layer().random;
  for (int i = 0; i < 201 * 321; ++i) randomUnit(expected);
  deathSweep(layer());
  EXPECT_EQ(layer().random.state, expected.state);
  EXPECT_EQ(pixel(10, 10), 9);
  EXPECT_EQ(pixel(319, 199), 14);
  int light = 0;
  for (auto p : layer().screen.pixels) {
    ASSERT_TRUE(p == 4 || p == 12 || p == 9 || p == 14);
    light += p == 12;
  }
  EXPECT_NEAR(light, kScreenPixels / 3, 1000);
}

TEST_F(Program, PromptFoldsCaseAndIgnoresOtherKeys) {
  struct Case {
    std::vector<const char*> keys;
    bool playsAgain;
  };
  for (const Case& c : {Case{{"x", "ext:21", "Y"}, true}, Case{{"q", "y"}, true},
                        Case{{"N"}, false}, Case{{"n"}, false}, Case{{"5", "esc"}, false}}) {
    ScriptEvents events;
    for (const char* token : c.keys) events.push_back({3, testing::key(token)});
    ScriptedHost host(events, 0);
    Layer prompt(host);
    openScreen(prompt);
    GameState game;
    game.hunters.hunterHealth[7] = 3;
    setPixel(prompt.screen, 5, 5, 5);
    if (c.playsAgain) {
      askPlayAgain(game, prompt);
      EXPECT_EQ(game.hunters.hunterHealth[7], 0);
      EXPECT_EQ(prompt.screen.pixels[5 * kScreenWidth + 5], 0);
    } else {
      EXPECT_THROW(askPlayAgain(game, prompt), ProgramExit);
    }
    EXPECT_EQ(host.ticks(), 3u) << c.keys.front();
  }
}

// Whole runs through runProgram, with the frame lines the replay tool writes.
std::vector<std::string> traceOf(ScriptEvents events, std::uint32_t startTick,
                                 std::uint64_t maxTicks = 200000) {
  std::vector<std::string> lines;
  ScriptedHost host(std::move(events), startTick, maxTicks);
  host.onTraceLine([&](std::string_view line) { lines.emplace_back(line); });
  try {
    Layer layer(host);
    runProgram(layer);
  } catch (const ProgramExit&) {
    lines.push_back("end " + std::to_string(host.ticks()));
  } catch (const TickLimitReached& limit) {
    lines.push_back("limit " + std::to_string(limit.tick));
  }
  return lines;
}

ScriptEvents eventsOf(std::string_view script) {
  return std::get<Script>(parseScript(script)).events;
}

TEST(WholeGame, TraceIsIdenticalAcrossRuns) {
  const auto events = eventsOf("1 mod\n40 6\n80 2\n120 4\n160 8\n5000 n\n");
  const auto first = traceOf(events, 777777);
  const auto second = traceOf(events, 777777);
  ASSERT_GT(first.size(), 50u);
  EXPECT_EQ(first, second);
  EXPECT_EQ(first.back(), "end 5000");
  EXPECT_NE(first[first.size() - 2].find(" D "), std::string::npos);
}

TEST(WholeGame, PlayAgainStartsANewGameAndFramesCountOn) {
  const auto lines = traceOf(eventsOf("1 mod\n3000 Y\n6000 esc\n"), 12345);
  int died = 0;
  std::string firstOfSecondGame;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].find(" D ") != std::string::npos) {
      if (++died == 1 && i + 1 < lines.size()) firstOfSecondGame = lines[i + 1];
    }
  }
  EXPECT_EQ(died, 2);
  // The second game's first frame begins at the tick of the "Y", with full health.
  EXPECT_TRUE(firstOfSecondGame.find(" 3000 ") != std::string::npos) << firstOfSecondGame;
  EXPECT_NE(firstOfSecondGame.find(" 45 0 0 C "), std::string::npos) << firstOfSecondGame;
  EXPECT_EQ(lines.back(), "end 6000");
}

}  // namespace
}  // namespace ringhunt
