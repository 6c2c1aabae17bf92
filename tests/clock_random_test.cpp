// The clock's conversion from ticks to seconds and its fall at midnight; the generator's
// exact sequence and seeding.
#include <gtest/gtest.h>

#include <cmath>

#include "fixture.h"
#include "platform/clock.h"
#include "platform/keyboard.h"
#include "platform/random.h"

namespace ringhunt {
namespace {

using testing::LayerFixture;

TEST(Clock, TicksToHundredths) {
  EXPECT_EQ(hundredthsForTick(0), 0u);
  EXPECT_EQ(hundredthsForTick(1), 5u);
  EXPECT_EQ(hundredthsForTick(2), 10u);
  EXPECT_EQ(hundredthsForTick(3), 16u);
  EXPECT_EQ(hundredthsForTick(kTicksPerDay - 1), 8639994u);
  EXPECT_EQ(hundredthsForTick(kTicksPerDay), 0u);
  for (std::uint32_t n = 1; n < kTicksPerDay; n += 997) {
    const auto step = hundredthsForTick(n) - hundredthsForTick(n - 1);
    EXPECT_TRUE(step == 5 || step == 6) << n;
  }
}

TEST(Clock, SecondsAreRoundedOnceToSinglePrecision) {
  EXPECT_EQ(secondsForHundredths(8639999), 86399.9921875f);
  EXPECT_EQ(secondsForHundredths(0), 0.0f);
  // Double rounding through double must never differ from one correct rounding of h / 100.
  for (std::uint32_t h = 0; h < 8640000; ++h) {
    const auto once = static_cast<float>(static_cast<long double>(h) / 100.0L);
    ASSERT_EQ(secondsForHundredths(h), once) << h;
  }
}

class ClockAtMidnight : public LayerFixture {};

TEST_F(ClockAtMidnight, FallsBackToZero) {
  startAtTick(kTicksPerDay - 1);
  EXPECT_EQ(clockSeconds(layer()), secondsForHundredths(8639994));
  EXPECT_TRUE(pollKey(layer()).empty());
  EXPECT_EQ(clockSeconds(layer()), 0.0f);
}

TEST(Random, FirstValuesFromTheStartState) {
  RandomSource random;
  // state = (state * 0xFD43FD + 0xC39EC3) mod 2^24, from 0x050000.
  std::uint32_t state = 0x050000;
  for (int i = 0; i < 5; ++i) {
    state = static_cast<std::uint32_t>((std::uint64_t{state} * 0xFD43FD + 0xC39EC3) & 0xFFFFFF);
    EXPECT_EQ(randomUnit(random), static_cast<float>(state) / 16777216.0f);
  }
  RandomSource fresh;
  EXPECT_EQ(randomUnit(fresh), 0xB49EC3 / 16777216.0f);  // worked by hand
}

TEST(Random, SeedingTakesTheFoldedHighBitsAndKeepsTheLowByte) {
  RandomSource random;
  seedRandom(random, 1.0);  // 0x3FF0000000000000: 0x3FF0 ^ 0x0000
  EXPECT_EQ(random.state, 0x3FF000u);
  random.state = 0x1234AB;
  seedRandom(random, 86399.9921875);  // 0x40F517FF_E0000000
  EXPECT_EQ(random.state, ((0x40F5u ^ 0x17FFu) << 8) | 0xABu);
  seedRandom(random, -0.0);
  EXPECT_EQ(random.state, 0x8000ABu);
}

TEST(Random, EqualSeedsGiveEqualDrawsAndOneIsNeverReached) {
  RandomSource a, b;
  seedRandom(a, 4321.5);
  seedRandom(b, 4321.5);
  for (int i = 0; i < 1000; ++i) ASSERT_EQ(randomUnit(a), randomUnit(b));
  RandomSource full;
  float highest = 0;
  for (int i = 0; i < (1 << 24); ++i) highest = std::max(highest, randomUnit(full));
  EXPECT_EQ(highest, 1.0f - 1.0f / 16777216.0f);
  EXPECT_EQ(full.state, 0x050000u);  // the period is 2^24
}

TEST(Random, BelowTakesTheIntegerPartWithoutRoundingUp) {
  RandomSource random;
  random.state = 0xFFFFFF;  // the next draw is (0xFFFFFF*a+c) mod 2^24; pick the state before
  // Find the state whose successor is 2^24 - 1, the largest unit value.
  for (std::uint32_t s = 0; s < (1u << 24); ++s) {
    if (((std::uint64_t{s} * 0xFD43FD + 0xC39EC3) & 0xFFFFFF) == 0xFFFFFF) {
      random.state = s;
      break;
    }
  }
  EXPECT_EQ(randomBelow(random, 310), 309);
}

}  // namespace
}  // namespace ringhunt
