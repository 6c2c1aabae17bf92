// The shared waits on a clock of the test's own, with a display that only counts what it is
// asked: one tick a wait, a hold that ends on a key-down, the picture put after a boundary
// too near to show it first, a wait before the grid was laid, and the display's opening; and
// the system's clocks.
#include "hosts/realtime/tick_waits.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "hosts/realtime/system_clock.h"
#include "platform/host.h"

namespace ringhunt {
namespace {

// Time moves only when something waits; the day starts at noon.
struct StepClock final : WaitClock {
  std::int64_t nowNs() override { return now; }
  void sleepUntil(std::int64_t deadlineNs) override { now = std::max(now, deadlineNs); }
  double secondsOfDay() override { return 43200.0; }
  std::int64_t now = 1'000'000'000;
};

struct CountingWindow final : WaitingWindow {
  explicit CountingWindow(StepClock& c) : clock(c) {}
  void present() override { presentedAt.push_back(clock.now); }
  void presentIfWanted() override {}
  bool pumpEvents(KeySink& keys) override {
    if (keyOnPump == 0 || ++pumps < keyOnPump) return false;
    keys.keyDown(KeyDown::modifier());
    return true;
  }
  bool waitForEvent(int timeoutMs, KeySink&) override {
    clock.now += timeoutMs * kNsPerMs;
    return false;
  }
  StepClock& clock;
  std::vector<std::int64_t> presentedAt;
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

struct Waits : ::testing::Test {
  StepClock clock;
  PacingFigures figures;
  CountingWindow window{clock};
  Sink sink;
};

TEST_F(Waits, EachWaitCountsOneTickAndShowsOnePicture) {
  TickWaits waits(clock, figures);
  waits.start();
  const std::uint32_t first = waits.tickOfDay();
  EXPECT_EQ(first, tickForSecondsOfDay(43200.0));
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(waits.waitOneTick(window, sink));
  EXPECT_EQ(figures.ticks, 3u);
  EXPECT_EQ(figures.stalled, 0u);
  EXPECT_EQ(waits.tickOfDay(), (first + 3) % kTicksPerDay);
  EXPECT_EQ(window.presentedAt.size(), 3u);
}

TEST_F(Waits, AHoldEndsOnAKeyDownWithoutCountingATick) {
  TickWaits waits(clock, figures);
  waits.start();
  window.keyOnPump = 1;
  const std::uint32_t first = waits.tickOfDay();
  waits.holdEmptyPoll(window, sink);
  EXPECT_EQ(sink.keys, 1);
  EXPECT_EQ(figures.ticks, 0u);
  EXPECT_EQ(waits.tickOfDay(), first);
}

TEST_F(Waits, APictureTooNearTheBoundaryIsShownAfterIt) {
  TickWaits waits(clock, figures, {5 * kNsPerMs, 3 * kNsPerMs});
  waits.start();
  waits.waitOneTick(window, sink);  // now on a boundary, the next 55 ms away
  const std::int64_t boundary = clock.now;
  clock.now += 52 * kNsPerMs;  // the program computed until 3 ms before the next
  waits.waitOneTick(window, sink);
  ASSERT_EQ(window.presentedAt.size(), 2u);
  EXPECT_GT(window.presentedAt[1], boundary + 54 * kNsPerMs);
  EXPECT_EQ(figures.ticks, 2u);
}

TEST_F(Waits, AWaitBeforeTheStartLaysTheGridThen) {
  TickWaits waits(clock, figures);
  EXPECT_EQ(waits.tickOfDay(), 0u);
  waits.waitOneTick(window, sink);
  waits.holdEmptyPoll(window, sink);
  EXPECT_EQ(figures.ticks, 2u);
}

// A display that takes three ticks to open loses none of them: the first wait waits for the
// next boundary. Once a tick has been counted, a stall is a stall whatever the host says.
TEST_F(Waits, TheDisplaysOpeningIsNoStallButAStallInPlayIs) {
  TickWaits waits(clock, figures);
  waits.start();
  const std::uint32_t first = waits.tickOfDay();
  clock.now += 3 * 55 * kNsPerMs;
  const std::int64_t opened = clock.now;
  waits.displayOpened();
  waits.holdEmptyPoll(window, sink);
  EXPECT_EQ(figures.stalled, 0u);
  EXPECT_EQ(waits.tickOfDay(), (first + 1) % kTicksPerDay);
  EXPECT_GT(clock.now, opened);  // waited for it, not counted at once
  EXPECT_EQ(figures.lateness.total(), 1u);

  clock.now += 3 * 55 * kNsPerMs;
  waits.displayOpened();
  waits.waitOneTick(window, sink);
  EXPECT_EQ(figures.stalled, 2u);
  EXPECT_EQ(waits.tickOfDay(), (first + 2) % kTicksPerDay);
}

// The death sweep: a picture every eight rows and after the last, each held to its moment,
// the whole a second, and neither the sweep's ticks nor the wait after it a stall. The
// window's own events are seen after each picture.
TEST_F(Waits, TheSweepTakesItsSecondInPicturesWithoutAStall) {
  struct SweepWindow final : WaitingWindow {
    explicit SweepWindow(StepClock& c) : clock(c) {}
    void present() override { presentedAt.push_back(clock.now); }
    void presentIfWanted() override {}
    bool pumpEvents(KeySink&) override { return false; }
    bool waitForEvent(int timeoutMs, KeySink&) override {
      clock.now += timeoutMs * kNsPerMs;
      return false;
    }
    void sweepPictureShown() override { shownAt.push_back(clock.now); }
    StepClock& clock;
    std::vector<std::int64_t> presentedAt, shownAt;
  } sweepWindow{clock};
  TickWaits waits(clock, figures);
  waits.start();
  waits.waitOneTick(sweepWindow, sink);
  sweepWindow.presentedAt.clear();
  const std::int64_t start = clock.now;
  for (int y = 0; y <= 200; ++y) waits.sweepRowDone(sweepWindow, y);
  ASSERT_EQ(sweepWindow.presentedAt.size(), 26u);
  EXPECT_EQ(sweepWindow.presentedAt.front(), start);
  EXPECT_EQ(sweepWindow.shownAt.front(), start + 30 * kNsPerMs);
  EXPECT_EQ(sweepWindow.shownAt.back(), start + kNsPerSecond);
  EXPECT_EQ(figures.ticks, 1u);  // the sweep counts no tick of its own
  waits.waitOneTick(sweepWindow, sink);
  EXPECT_EQ(figures.ticks, 2u);
  EXPECT_EQ(figures.stalled, 0u);
}

// The monotonic clock and its sleep, CPU time that busy work adds to (the thread's within the
// process's, and no more of it than the time that passed), and the local time of day.
TEST(SystemClock, ReadsTheSystemsClocks) {
  SystemClock clock;
  const std::int64_t before = clock.nowNs();
  clock.sleepUntil(before + kNsPerMs);
  EXPECT_GE(clock.nowNs(), before + kNsPerMs);

  const std::optional<std::int64_t> processStart = processCpuNs();
  const std::optional<std::int64_t> threadStart = threadCpuNs();
  const std::int64_t wallStart = clock.nowNs();
  ASSERT_TRUE(processStart && threadStart);
  std::optional<std::int64_t> threadNow = threadStart;
  volatile std::uint64_t work = 0;
  while (threadNow && *threadNow < *threadStart + 5 * kNsPerMs &&
         clock.nowNs() < wallStart + 5 * kNsPerSecond) {
    for (int i = 0; i < 10'000; ++i) work = work + static_cast<std::uint64_t>(i);
    threadNow = threadCpuNs();
  }
  const std::optional<std::int64_t> processNow = processCpuNs();
  const std::int64_t wallNow = clock.nowNs();
  ASSERT_TRUE(processNow && threadNow);
  EXPECT_GE(*threadNow - *threadStart, 5 * kNsPerMs);
  EXPECT_LE(*threadNow - *threadStart, wallNow - wallStart);
  EXPECT_GE(*processNow - *processStart, *threadNow - *threadStart);

  const std::optional<LocalTime> local = localTimeNow();
  ASSERT_TRUE(local);
  EXPECT_GE(local->nsIntoSecond, 0);
  EXPECT_LT(local->nsIntoSecond, kNsPerSecond);
  const double seconds = clock.secondsOfDay();
  EXPECT_GE(seconds, 0.0);
  EXPECT_LT(seconds, 86400.0);
  // The same moment but for the time between the two readings, across midnight too.
  const double ofCalendar =
      local->calendar.tm_hour * 3600.0 + local->calendar.tm_min * 60.0 + local->calendar.tm_sec;
  EXPECT_LT(std::fmod(seconds - ofCalendar + 86400.0, 86400.0), 2.0);
}

// The last-resort exit gives its status and runs nothing on the way out.
TEST(SystemClockDeathTest, TheLastResortExitEndsAtOnceWithItsStatus) {
  EXPECT_EXIT(
      {
        std::atexit([] { std::fputs("an exit handler ran\n", stderr); });
        exitWithoutCleanup(3);
      },
      testing::ExitedWithCode(3), "^$");
}

}  // namespace
}  // namespace ringhunt
