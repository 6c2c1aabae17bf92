// The soak's invariant checks, and a short soak: whole programs under random key storms,
// every frame checked.
#include <gtest/gtest.h>

#include <functional>

#include "soak.h"

namespace ringhunt::soak {
namespace {

// The checker must see each kind of fault, or a clean soak proves nothing.
TEST(SoakCheck, FlagsEachBrokenInvariantAndPassesTheEdges) {
  struct Case {
    const char* what;
    std::function<void(GameState&, Screen&)> change;
    bool broken;
  };
  const Case cases[] = {
      {"nothing changed", [](GameState&, Screen&) {}, false},
      {"hunter health 15", [](GameState& s, Screen&) { s.hunters.hunterHealth[7] = 15; }, false},
      {"hunter health 16", [](GameState& s, Screen&) { s.hunters.hunterHealth[7] = 16; }, true},
      {"hunter health -1", [](GameState& s, Screen&) { s.hunters.hunterHealth[100] = -1; }, true},
      {"pixel 15", [](GameState&, Screen& p) { p.pixels[63999] = 15; }, false},
      {"pixel 16", [](GameState&, Screen& p) { p.pixels[63999] = 16; }, true},
      {"pixel 255", [](GameState&, Screen& p) { p.pixels[0] = 255; }, true},
      {"a kill and a point",
       [](GameState& s, Screen&) {
         s.hunters.hunterHealth[3] = 0;
         ++s.score;
       },
       false},
      {"a kill without a point", [](GameState& s, Screen&) { s.hunters.hunterHealth[3] = 0; },
       true},
      {"a point without a kill", [](GameState& s, Screen&) { ++s.score; }, true},
      {"the score falling", [](GameState& s, Screen&) { --s.score; }, true},
      {"a refill is no kill", [](GameState& s, Screen&) { s.hunters.hunterHealth[50] = 9; }, false},
      {"ring at (5, 5)",
       [](GameState& s, Screen&) {
         s.ringX = 5;
         s.ringY = 5;
       },
       false},
      {"ring at (315, 215)",
       [](GameState& s, Screen&) {
         s.ringX = 315;
         s.ringY = 215;
       },
       false},
      {"ring x 4", [](GameState& s, Screen&) { s.ringX = 4; }, true},
      {"ring x 316", [](GameState& s, Screen&) { s.ringX = 316; }, true},
      {"ring y 4", [](GameState& s, Screen&) { s.ringY = 4; }, true},
      {"ring y 216", [](GameState& s, Screen&) { s.ringY = 216; }, true},
      {"ring health falling", [](GameState& s, Screen&) { s.health = 30; }, false},
      {"ring health rising", [](GameState& s, Screen&) { s.health = 41; }, true},
  };
  for (const Case& c : cases) {
    GameState state;
    state.ringX = 100;
    state.ringY = 100;
    state.health = 40;
    state.score = 12;
    state.hunters.hunterHealth[3] = 2;
    state.hunters.hunterHealth[7] = 14;
    Screen screen;
    const FrameStart before = frameStartOf(state);
    c.change(state, screen);
    EXPECT_EQ(checkFrame(before, state, screen).has_value(), c.broken) << c.what;
  }
}

class ShortSoak : public ::testing::TestWithParam<std::uint64_t> {};

// About an hour and a half of play per seed in virtual time.
TEST_P(ShortSoak, EveryFrameKeepsTheInvariantsAndTheHeapStaysFlat) {
  const Options options{.ticks = 100'000, .seed = GetParam()};
  const Figures figures = run(options);
  SCOPED_TRACE(describe(options, figures));
  EXPECT_FALSE(figures.violation);
  EXPECT_EQ(figures.ticks + 1, options.ticks);
  // The run did what it is for: storms past the queue's 15 places, and games one after
  // another in a program as well as programs one after another.
  EXPECT_GT(figures.largestBurst, 15u);
  EXPECT_GT(figures.keysLost, 0u);
  EXPECT_GT(figures.playAgains, 0u);
  EXPECT_GT(figures.programs, 1u);
  EXPECT_EQ(figures.heapGrowth, 0u);
}

INSTANTIATE_TEST_SUITE_P(Seeds, ShortSoak, ::testing::Values(1, 2, 3));

}  // namespace
}  // namespace ringhunt::soak
