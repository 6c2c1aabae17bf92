// The waits on the real monotonic clock with a window that only counts what it is asked:
// one tick a wait, a hold that ends on a key-down, and a wait before the grid was laid.
#include "hosts/sdl/tick_waits.h"

#include <gtest/gtest.h>

#include "platform/host.h"

namespace ringhunt {
namespace {

struct CountingWindow final : WaitingWindow {
  void present() override { ++pictures; }
  void presentIfWanted() override {}
  bool pumpEvents(KeySink& keys) override {
    if (keyOnPump == 0 || ++pumps < keyOnPump) return false;
    keys.keyDown(KeyDown::modifier());
    return true;
  }
  bool waitForEvent(int timeoutMs, KeySink&) override {
    sleepUntil(monotonicNs() + timeoutMs * kNsPerMs);
    return false;
  }
  int pictures = 0;
  int pumps = 0;
  int keyOnPump = 0;  // the pump that brings a key-down; 0 for none
};

struct Sink final : KeySink {
  KeyFate keyDown(const KeyDown&) override {
    ++keys;
    return KeyFate::kQueued;
  }
  int keys = 0;
};

TEST(TickWaits, EachWaitCountsOneTickAndShowsOnePicture) {
  PacingFigures figures;
  TickWaits waits(figures);
  waits.start();
  CountingWindow window;
  Sink sink;
  const std::uint32_t first = waits.tickOfDay();
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(waits.waitOneTick(window, sink));
  EXPECT_EQ(figures.ticks, 3u);
  EXPECT_EQ(waits.tickOfDay(), (first + 3) % kTicksPerDay);
  EXPECT_EQ(window.pictures, 3);
  EXPECT_EQ(figures.lateness.total() + figures.stalled, 3u);
}

TEST(TickWaits, AHoldEndsOnAKeyDownWithoutCountingATick) {
  PacingFigures figures;
  TickWaits waits(figures);
  waits.start();
  CountingWindow window;
  window.keyOnPump = 1;
  Sink sink;
  const std::uint32_t first = waits.tickOfDay();
  waits.holdEmptyPoll(window, sink);
  EXPECT_EQ(sink.keys, 1);
  // A tick is counted only where the boundary had already passed when the hold began.
  EXPECT_LE(figures.ticks, 1u);
  EXPECT_EQ(waits.tickOfDay(), (first + figures.ticks) % kTicksPerDay);
}

TEST(TickWaits, AWaitBeforeTheStartLaysTheGridThen) {
  PacingFigures figures;
  TickWaits waits(figures);
  EXPECT_EQ(waits.tickOfDay(), 0u);
  CountingWindow window;
  Sink sink;
  waits.waitOneTick(window, sink);
  waits.holdEmptyPoll(window, sink);
  EXPECT_EQ(figures.ticks, 2u);
}

TEST(TickWaits, AClockThatCannotBeReadIsNoReading) {
  EXPECT_TRUE(readClockNs(CLOCK_MONOTONIC).has_value());
  EXPECT_FALSE(readClockNs(static_cast<clockid_t>(0x7fff)).has_value());
}

}  // namespace
}  // namespace ringhunt
