// The frame cycle: the ring's bounds and persistent direction, the score bar, the early Won
// and Died, the keys read in the wait, and one tick per frame across midnight.
#include "game/frame.h"

#include <gtest/gtest.h>

#include "fixture.h"
#include "game/hunters.h"
#include "platform/clock.h"

namespace ringhunt {
namespace {

using testing::LayerFixture;
using testing::stateDrawing;

// Plays frames on a scripted clock and checks the game state, the pixels and the ticks used.
// game() starts the game on its first call and layer() builds the host on its first, so key
// presses and the start tick must be set before either is used. Tests then place the ring, score
// or health by hand, with the hunters parked, and step on. An outcome that ends a frame before its
// wait leaves the tick count at 0.
class Frame : public LayerFixture {
 protected:
  GameState& game() {
    if (!started_) {
      startGame(game_, layer());
      started_ = true;
    }
    return game_;
  }
  // Parks every hunter slot far off the screen, alive, so frames move no hunter onto the
  // ring or the bar and make exactly one draw per slot.
  void parkHunters() {
    for (int i = 0; i < kHunterSlots; ++i) {
      game().hunters.hunterX[static_cast<std::size_t>(i)] = -10000;
      game().hunters.hunterY[static_cast<std::size_t>(i)] = -10000;
      game().hunters.hunterHealth[static_cast<std::size_t>(i)] = 15;
    }
  }
  FrameOutcome frame() { return runFrame(game(), layer()); }
  void runFrames(int n) {
    // The assertion sits in a void helper, so a failure leaves the helper but not the test that
    // called it.
    for (int i = 0; i < n; ++i) ASSERT_EQ(frame(), FrameOutcome::kContinue);
  }

  GameState game_;
  bool started_ = false;
};

TEST_F(Frame, StartGameDrawsThePositionAndSetsTheFields) {
  // Makes the next draw's integer part over 310 come out as 309, the largest, so ringX becomes 309
  // + 5 = 314. Going through game() first would use up this draw.
  layer().random.state = stateDrawing(309, 310);
  const std::uint32_t before = layer().random.state;
  startGame(game_, layer());
  EXPECT_EQ(game_.ringX, 314);
  EXPECT_GE(game_.ringY, 5);
  EXPECT_LE(game_.ringY, 194);
  EXPECT_EQ(game_.health, 45);
  EXPECT_EQ(game_.score, 0);
  EXPECT_EQ(game_.direction, Direction::kStop);
  EXPECT_NE(layer().random.state, before);
  EXPECT_EQ(litPixels(), 0);
}

TEST_F(Frame, EachFrameLastsOneTick) {
  parkHunters();
  runFrames(5);
  EXPECT_EQ(host().ticks(), 5u);
}

TEST_F(Frame, FrameAcrossMidnightLastsOneTick) {
  startAtTick(kTicksPerDay - 2);
  parkHunters();
  runFrames(4);
  EXPECT_EQ(host().ticks(), 4u);
  EXPECT_EQ(layer().host.tickOfDay(), 2u);
}

TEST_F(Frame, RingStopsAtTheRightBoundAndKeepsItsDirection) {
  parkHunters();
  game().ringX = 313;
  game().ringY = 100;
  game().direction = Direction::kRight;
  // The ring goes from 313 to 314 and 315, then the last two frames hold it there.
  runFrames(4);
  EXPECT_EQ(game().ringX, 315);
  EXPECT_EQ(game().direction, Direction::kRight);
  game().direction = Direction::kLeft;
  runFrames(1);
  EXPECT_EQ(game().ringX, 314);
}

TEST_F(Frame, RingBounds) {
  struct Case {
    Direction direction;
    std::int16_t x, y;  // start near the bound
    std::int16_t endX, endY;
  };
  // The lower bound, 215, lies past the last screen row, 199, so that case needs 25 of the 40
  // frames; the others need 2.
  for (const Case& c :
       {Case{Direction::kLeft, 7, 50, 5, 50}, Case{Direction::kUp, 50, 7, 50, 5},
        Case{Direction::kRight, 313, 50, 315, 50}, Case{Direction::kDown, 50, 190, 50, 215}}) {
    game().ringX = c.x;
    game().ringY = c.y;
    game().direction = c.direction;
    parkHunters();
    runFrames(40);
    EXPECT_EQ(game().ringX, c.endX);
    EXPECT_EQ(game().ringY, c.endY);
  }
}

TEST_F(Frame, BelowTheScreenTheRingIsInvisible) {
  parkHunters();
  game().ringX = 50;
  game().ringY = 199;
  game().direction = Direction::kDown;
  runFrames(1);  // centre 200: only the top dot shows
  EXPECT_EQ(pixel(50, 199), 15);
  runFrames(1);  // centre 201: nothing of it shows
  EXPECT_EQ(pixel(50, 199), 0);
  EXPECT_EQ(litPixels(), 1);  // the score bar's pixel
}

TEST_F(Frame, ScoreBarLengthAndColour) {
  parkHunters();
  runFrames(1);
  EXPECT_EQ(pixel(2, 2), 1);
  EXPECT_EQ(pixel(2, 3), 0);
  struct Threshold {
    std::int16_t score, colour;
  };
  // The entries fit score * 15 / 95 rounded to the nearest whole number, plus 1: a score of 9
  // gives 1.42 and so 2, while 10 gives 1.58 and so 3.
  const Threshold table[] = {{0, 1},   {3, 1},   {4, 2},   {9, 2},   {10, 3},  {16, 4},
                             {23, 5},  {29, 6},  {35, 7},  {41, 7},  {42, 8},  {48, 9},
                             {54, 10}, {61, 11}, {67, 12}, {73, 13}, {80, 14}, {85, 14},
                             {86, 15}, {91, 15}, {92, 16}, {95, 16}};
  for (const Threshold& t : table) EXPECT_EQ(barColour(t.score), t.colour) << t.score;
  game().score = 92;
  runFrames(1);
  // The bar ends at row 2 + 2 * 92 = 186, and barColour's 16 shows on the screen as 15.
  EXPECT_EQ(pixel(2, 2 + 2 * 92), 15);
  EXPECT_EQ(pixel(2, 2 + 2 * 92 + 1), 0);
}

TEST_F(Frame, RingColourFollowsHealth) {
  // The pairs fit health / 3 + 1 in whole numbers: 5 gives 2 and 44 gives 15. The health of 7
  // below thus shows as 3.
  for (auto [health, colour] : {std::pair{1, 1}, {2, 1}, {3, 2}, {5, 2}, {44, 15}, {45, 16}}) {
    EXPECT_EQ(ringColour(static_cast<std::int16_t>(health)), colour) << health;
  }
  parkHunters();
  game().ringX = 100;
  game().ringY = 100;
  game().health = 7;
  runFrames(1);
  EXPECT_EQ(pixel(101, 100), 3);
  EXPECT_EQ(pixel(100, 100), 0);
}

TEST_F(Frame, WonAboveNinetyFiveDrawsTheBarAndMovesNoHunter) {
  parkHunters();
  game().score = 96;
  game().ringX = 100;
  game().ringY = 100;
  game().direction = Direction::kRight;
  drawRing(layer().screen, 100, 100, 15);
  // Taken after the game has started, since startGame draws too; an unchanged state then shows
  // that no hunter drew.
  const std::uint32_t random = layer().random.state;
  const HunterTable hunters = game().hunters;
  EXPECT_EQ(frame(), FrameOutcome::kWon);
  EXPECT_EQ(layer().random.state, random);
  EXPECT_EQ(game().hunters.hunterX, hunters.hunterX);
  EXPECT_EQ(game().ringX, 101);
  EXPECT_EQ(pixel(2, 2 + 2 * 96), 15);
  EXPECT_EQ(pixel(102, 100), 0);  // the ring stays erased
  EXPECT_EQ(host().ticks(), 0u);
}

TEST_F(Frame, DiedSkipsTheWait) {
  pressAt(0, "6");
  parkHunters();
  game().ringX = 100;
  game().ringY = 100;
  game().health = 1;
  auto& hunters = game().hunters;
  // The ring is at rest with the hunter on its centre, so contact takes the last point of health
  // and the "6" stays unread.
  hunters.hunterX[0] = 100;
  hunters.hunterY[0] = 100;
  // Slot 0 chases the ring and stays on its centre.
  layer().random.state = stateDrawing(static_cast<int>(HunterMove::kTowardsRing), kHunterMoveDraws);
  EXPECT_EQ(frame(), FrameOutcome::kDied);
  EXPECT_EQ(game().health, 0);
  EXPECT_EQ(host().ticks(), 0u);
  EXPECT_EQ(layer().keys.size(), 1);  // no key was read
  EXPECT_EQ(game().direction, Direction::kStop);
}

TEST_F(Frame, KeysInOneWaitApplyInOrderAndOthersAreIgnored) {
  // Only "8" and "2" set a direction here, and the later one stands. The ring moves before the
  // wait, so ringY changes one frame later.
  for (const char* token : {"8", "7", "ext:72", "2", "dead", "A"}) pressAt(0, token);
  pressAt(2, "5");
  pressAt(3, "4");
  pressAt(3, "6");
  parkHunters();
  game().ringX = 100;
  game().ringY = 100;
  runFrames(1);
  EXPECT_EQ(game().direction, Direction::kDown);
  runFrames(1);
  EXPECT_EQ(game().ringY, 101);
  // These two frames run from tick 2 to tick 4, so "5", "4" and "6" are all read and the last
  // decides.
  runFrames(2);
  EXPECT_EQ(game().direction, Direction::kRight);
}

TEST_F(Frame, StopsOnFiveAndEscEndsTheProgramInsideTheFrame) {
  pressAt(0, "6");
  pressAt(1, "5");
  pressAt(2, "esc");
  parkHunters();
  runFrames(2);
  EXPECT_EQ(game().direction, Direction::kStop);
  // Esc leaves runFrame as an exception, not as a FrameOutcome.
  EXPECT_THROW(frame(), ProgramExit);
}

}  // namespace
}  // namespace ringhunt
