// A hunter's turn: its draws, collisions read from the screen in slot order, the drain of the
// ring at its exact centre, the kill counted once and the blanking of stale pixels.
#include "game/hunters.h"

#include <gtest/gtest.h>

#include "fixture.h"
#include "game/frame.h"
#include "platform/random.h"

namespace ringhunt {
namespace {

using testing::stateDrawing;

using enum HunterMove;

class Hunters : public ::testing::Test {
 protected:
  Hunters() {
    state.ringX = 100;
    state.ringY = 100;
    state.health = 45;
  }
  void place(int slot, int x, int y, int health) {
    const auto i = static_cast<std::size_t>(slot);
    state.hunters.hunterX[i] = static_cast<std::int16_t>(x);
    state.hunters.hunterY[i] = static_cast<std::int16_t>(y);
    state.hunters.hunterHealth[i] = static_cast<std::int16_t>(health);
    setPixel(screen, static_cast<std::int16_t>(x), static_cast<std::int16_t>(y),
             static_cast<std::int16_t>(health));
  }
  // Gives a living hunter its turn with the move chosen.
  void turn(int slot, HunterMove move) {
    random.state = stateDrawing(static_cast<int>(move), kHunterMoveDraws);
    updateHunter(state, slot, screen, random);
  }
  std::int16_t healthOf(int slot) {
    return state.hunters.hunterHealth[static_cast<std::size_t>(slot)];
  }
  std::pair<int, int> at(int slot) {
    const auto i = static_cast<std::size_t>(slot);
    return {state.hunters.hunterX[i], state.hunters.hunterY[i]};
  }
  std::int16_t pixel(int x, int y) {
    return getPixel(screen, static_cast<std::int16_t>(x), static_cast<std::int16_t>(y));
  }

  GameState state;
  Screen screen;
  RandomSource random;
};

TEST_F(Hunters, MovesAndChase) {
  struct Case {
    HunterMove move;
    int x, y, endX, endY;
  };
  for (const Case& c :
       {Case{kLeft, 50, 60, 49, 60}, Case{kUp, 50, 60, 50, 59}, Case{kRight, 50, 60, 51, 60},
        Case{kDown, 50, 60, 50, 61}, Case{kTowardsRing, 50, 60, 51, 61},
        Case{kTowardsRing, 150, 160, 149, 159}, Case{kTowardsRing, 100, 160, 100, 159},
        Case{kTowardsRing, 30, 100, 31, 100}}) {
    Screen blank;
    screen = blank;
    place(0, c.x, c.y, 9);
    turn(0, c.move);
    EXPECT_EQ(at(0), std::pair(c.endX, c.endY))
        << static_cast<int>(c.move) << " from " << c.x << "," << c.y;
    EXPECT_EQ(pixel(c.x, c.y), 0);
    EXPECT_EQ(pixel(c.endX, c.endY), 9);
    EXPECT_EQ(healthOf(0), 9);
  }
  for (int value = 5; value < kHunterMoveDraws; ++value) {  // every value from 4 up chases
    place(0, 10, 10, 9);
    random.state = stateDrawing(value, kHunterMoveDraws);
    updateHunter(state, 0, screen, random);
    EXPECT_EQ(at(0), std::pair(11, 11));
  }
}

TEST_F(Hunters, SteppingOntoTheScoreBarCostsAPoint) {
  drawLine(screen, 2, 2, 2, 10, 1);
  place(0, 3, 5, 6);
  turn(0, kLeft);
  EXPECT_EQ(healthOf(0), 5);
  EXPECT_EQ(pixel(2, 5), 5);  // drawn over the bar in its new colour
}

TEST_F(Hunters, OnTheCentreAChaseStaysAndDrainsTheRingEachTurn) {
  place(0, 100, 100, 4);
  turn(0, kTowardsRing);
  turn(0, kTowardsRing);
  EXPECT_EQ(at(0), std::pair(100, 100));
  EXPECT_EQ(healthOf(0), 4);  // its own pixel was erased first
  EXPECT_EQ(state.health, 43);
}

TEST_F(Hunters, SeveralHuntersOnTheCentreEachTakeAPoint) {
  place(0, 99, 99, 5);
  place(1, 101, 100, 5);
  place(2, 100, 101, 5);
  turn(0, kTowardsRing);  // arrives first: the later ones find its pixel lit
  turn(1, kTowardsRing);
  turn(2, kTowardsRing);
  EXPECT_EQ(state.health, 42);
  EXPECT_EQ(healthOf(0), 5);
  EXPECT_EQ(healthOf(1), 4);
  EXPECT_EQ(healthOf(2), 4);
}

TEST_F(Hunters, TheLaterSlotPaysWhenTwoMeet) {
  place(0, 10, 10, 7);
  place(1, 12, 10, 7);
  turn(0, kRight);  // to (11, 10)
  turn(1, kLeft);   // onto slot 0's current pixel
  EXPECT_EQ(healthOf(0), 7);
  EXPECT_EQ(healthOf(1), 6);
  // Stepping into a place an earlier slot left in this frame finds it black.
  place(2, 30, 30, 7);
  place(3, 32, 30, 7);
  turn(2, kLeft);  // leaves (30, 30)
  turn(3, kLeft);  // to (31, 30)
  turn(3, kLeft);  // to (30, 30), black now
  EXPECT_EQ(healthOf(3), 7);
}

TEST_F(Hunters, DeathOnALitPixelBlanksIt) {
  place(0, 21, 20, 3);
  place(1, 22, 20, 1);
  turn(1, kLeft);
  EXPECT_EQ(healthOf(1), 0);
  EXPECT_EQ(state.score, 1);
  EXPECT_EQ(pixel(21, 20), 0);  // the dead hunter is drawn black over slot 0's pixel
  // The empty slot's next turns count no second kill.
  random.state = stateDrawing(5, 10);  // stays empty
  updateHunter(state, 1, screen, random);
  EXPECT_EQ(state.score, 1);
}

TEST_F(Hunters, EmptySlotBlanksItsStalePixelTwice) {
  place(0, 40, 40, 0);  // died there earlier
  place(1, 39, 40, 8);
  turn(1, kRight);  // the living hunter moves onto the stale place
  EXPECT_EQ(pixel(40, 40), 8);
  random.state = stateDrawing(5, 10);
  updateHunter(state, 0, screen, random);
  EXPECT_EQ(pixel(40, 40), 0);  // invisible until its own next turn
  place(2, 41, 40, 8);
  turn(2, kLeft);
  EXPECT_EQ(healthOf(2), 8);  // and no obstacle for a later slot
}

TEST_F(Hunters, OffTheScreenNoDamageAndNothingDrawn) {
  place(0, -3, 50, 2);
  turn(0, kLeft);
  EXPECT_EQ(at(0), std::pair(-4, 50));
  EXPECT_EQ(healthOf(0), 2);
  place(1, 160, 199, 2);
  turn(1, kDown);
  EXPECT_EQ(healthOf(1), 2);
}

TEST_F(Hunters, DrawsPerTurn) {
  const auto drawsFor = [&](int slot, std::uint32_t startState) {
    random.state = startState;
    updateHunter(state, slot, screen, random);
    RandomSource replay;
    replay.state = startState;
    for (int n = 0; n <= 5; ++n) {
      if (replay.state == random.state) return n;
      randomUnit(replay);
    }
    return -1;
  };
  EXPECT_EQ(drawsFor(0, stateDrawing(1, 10)), 1);  // empty, stays empty
  EXPECT_EQ(healthOf(0), 0);
  EXPECT_EQ(drawsFor(0, stateDrawing(0, 10)), 4);  // refilled
  EXPECT_GE(healthOf(0), 1);
  EXPECT_EQ(drawsFor(0, stateDrawing(0, 10)), 1);  // alive now
}

TEST_F(Hunters, RefillsStayInTheirRangesAndDoNotMove) {
  for (int trial = 0; trial < 2000; ++trial) {
    HunterTable& t = state.hunters;
    t.hunterHealth[0] = 0;
    // Every refill draw below 1/10, spread over that range.
    random.state = testing::stateBeforeDraw(static_cast<std::uint32_t>(trial) * 838u);
    updateHunter(state, 0, screen, random);
    ASSERT_GE(t.hunterX[0], 5);
    ASSERT_LE(t.hunterX[0], 314);
    ASSERT_GE(t.hunterY[0], 5);
    ASSERT_LE(t.hunterY[0], 194);
    ASSERT_GE(t.hunterHealth[0], 1);
    ASSERT_LE(t.hunterHealth[0], 15);
    ASSERT_EQ(pixel(t.hunterX[0], t.hunterY[0]), t.hunterHealth[0]);
    setPixel(screen, t.hunterX[0], t.hunterY[0], 0);
  }
}

TEST_F(Hunters, ResetEmptiesEverySlotAtTheOrigin) {
  place(5, 30, 40, 9);
  resetHunters(state.hunters);
  EXPECT_EQ(state.hunters.hunterX, (HunterTable{}.hunterX));
  EXPECT_EQ(state.hunters.hunterHealth, (HunterTable{}.hunterHealth));
}

}  // namespace
}  // namespace ringhunt
