// The key queue and the pause: order, the 15th and 16th key, keys that take a place and
// yield nothing, modifiers, and the pause's end on a key-down or at its tick limit.
#include "platform/keyboard.h"

#include <gtest/gtest.h>

#include "fixture.h"
#include "hosts/keyboard/scan_codes.h"

namespace ringhunt {
namespace {

using testing::LayerFixture;

class Keyboard : public LayerFixture {
 protected:
  // Polls until the queue is empty; the clock moves one tick on that final empty poll.
  std::vector<std::string> drain() {
    std::vector<std::string> keys;
    for (KeyString k = pollKey(layer()); !k.empty(); k = pollKey(layer())) {
      keys.emplace_back(k.view());
    }
    return keys;
  }
};

using Keys = std::vector<std::string>;

TEST_F(Keyboard, EmptyQueuePollsGiveTheEmptyStringAndLetTheClockRun) {
  EXPECT_TRUE(pollKey(layer()).empty());
  EXPECT_TRUE(pollKey(layer()).empty());
  EXPECT_EQ(host().ticks(), 2u);
}

TEST_F(Keyboard, KeysComeOutInOrderAndTheSixteenthIsLost) {
  for (int i = 0; i < 16; ++i) pressAt(0, std::string(1, static_cast<char>('a' + i)));
  Keys expected;
  for (int i = 0; i < 15; ++i) expected.emplace_back(1, static_cast<char>('a' + i));
  EXPECT_EQ(drain(), expected);
}

TEST_F(Keyboard, DeadKeysTakeAPlaceAndYieldNothing) {
  for (int i = 0; i < 14; ++i) pressAt(0, "dead");
  pressAt(0, "x");
  pressAt(0, "y");  // the queue is full: lost
  EXPECT_EQ(drain(), Keys{"x"});
  EXPECT_EQ(host().ticks(), 1u);  // skipping dead keys is no empty poll
}

TEST_F(Keyboard, ModifiersQueueNothing) {
  for (int i = 0; i < 20; ++i) pressAt(0, "mod");
  pressAt(0, "6");
  EXPECT_EQ(drain(), Keys{"6"});
}

TEST_F(Keyboard, KeyStringsAreWholeStrings) {
  pressAt(0, "ext:75");
  pressAt(0, "byte:52");
  pressAt(0, "ctrl-c");
  const KeyString extended = pollKey(layer());
  EXPECT_EQ(extended, KeyString::extended(scan_code::kLeft));
  EXPECT_FALSE(extended.is('4'));
  EXPECT_TRUE(pollKey(layer()).is('4'));
  EXPECT_TRUE(pollKey(layer()).is(3));
}

TEST_F(Keyboard, CaseFoldingChangesOnlyCapitalLetters) {
  EXPECT_EQ(toLowerCase(KeyString::byte('Y')), KeyString::byte('y'));
  EXPECT_EQ(toLowerCase(KeyString::byte('[')), KeyString::byte('['));
  EXPECT_EQ(toLowerCase(KeyString::byte('@')), KeyString::byte('@'));
  EXPECT_EQ(toLowerCase(KeyString::extended('N')), KeyString::extended('n'));
}

TEST_F(Keyboard, PauseEndsAtIts910thTickWithoutKeys) {
  pauseForKey(layer(), 50);
  EXPECT_EQ(host().ticks(), 910u);
}

TEST_F(Keyboard, PauseLimits) {
  EXPECT_EQ(pauseLimitTicks(50), 910u);
  EXPECT_EQ(pauseLimitTicks(1), 18u);
  EXPECT_EQ(pauseLimitTicks(3), 55u);  // 0.6 rounds up
  EXPECT_EQ(pauseLimitTicks(131071), 2385492u);
  EXPECT_FALSE(pauseLimitTicks(0));
  EXPECT_FALSE(pauseLimitTicks(-1));
  EXPECT_FALSE(pauseLimitTicks(131072));
}

TEST_F(Keyboard, PauseWithoutLimitWaitsForAKey) {
  pressAt(5000, "mod");
  pauseForKey(layer(), 0);
  EXPECT_EQ(host().ticks(), 5000u);
}

TEST_F(Keyboard, ModifierEndsThePauseAndQueuesNothing) {
  pressAt(40, "mod");
  pauseForKey(layer(), 50);
  EXPECT_EQ(host().ticks(), 40u);
  EXPECT_TRUE(pollKey(layer()).empty());
}

TEST_F(Keyboard, KeysBeforeThePauseDoNotEndItAndComeOutFirst) {
  pressAt(0, "a");
  pressAt(3, "b");
  pauseForKey(layer(), 50);
  EXPECT_EQ(host().ticks(), 3u);
  EXPECT_EQ(drain(), (Keys{"a", "b"}));
}

TEST_F(Keyboard, ALostKeyStillEndsThePause) {
  for (int i = 0; i < 15; ++i) pressAt(0, "dead");
  pressAt(7, "z");
  pauseForKey(layer(), 50);
  EXPECT_EQ(host().ticks(), 7u);
  EXPECT_EQ(layer().keys.size(), 15);
}

}  // namespace
}  // namespace ringhunt
