// The real-time rules clock: where it starts, a grid that never drifts, and waits that
// count one tick each, dropping what a stall passed over.
#include "hosts/realtime/tick_schedule.h"

#include <gtest/gtest.h>

#include "platform/host.h"

namespace ringhunt {
namespace {

constexpr std::int64_t kStart = 5'000'000'000;  // an arbitrary monotonic time
constexpr double kTickNs = 65536e9 / 1193182.0;

TEST(TickSchedule, StartsAtTheTickOfTheTimeOfDay) {
  EXPECT_EQ(tickForSecondsOfDay(0), 0u);
  EXPECT_EQ(tickForSecondsOfDay(kTickSeconds * 0.999), 0u);
  EXPECT_EQ(tickForSecondsOfDay(kTickSeconds * 1.001), 1u);
  EXPECT_EQ(tickForSecondsOfDay(3600), 65543u);  // floor(3600 * 1193182 / 65536)
  EXPECT_EQ(tickForSecondsOfDay(86399.0), 1573024u);
  // Past the count of 1573040, in the last tenth of a second of the day, it starts over.
  EXPECT_EQ(tickForSecondsOfDay(86399.99), 2u);
}

TEST(TickSchedule, ARecordingsStartTickStartsTheCountHalfATickBeforeItsNext) {
  for (const std::uint32_t tick : {0u, 1u, 910u, kTicksPerDay - 1}) {
    const TickSchedule schedule(kStart, secondsIntoTick(tick));
    EXPECT_EQ(schedule.tickOfDay(), tick);
    EXPECT_NEAR(static_cast<double>(schedule.nextDue(kStart).atNs - kStart), kTickNs / 2, 1000);
  }
}

TEST(TickSchedule, TheFirstBoundaryIsWhereTheTimeOfDayReachesItsNextTick) {
  const TickSchedule schedule(kStart, 10.5 * kTickSeconds);
  EXPECT_EQ(schedule.tickOfDay(), 10u);
  const TickSchedule::Due due = schedule.nextDue(kStart);
  EXPECT_FALSE(due.passed);
  EXPECT_NEAR(static_cast<double>(due.atNs - kStart), kTickNs / 2, 1000);
}

TEST(TickSchedule, TheGridNeverDrifts) {
  // 596591 ticks are exactly 32768 seconds.
  EXPECT_EQ(tickBoundaryOffsetNs(596591), 32'768'000'000'000);
  EXPECT_EQ(tickBoundaryOffsetNs(596591 * 100), 3'276'800'000'000'000);
  for (const std::uint64_t index : {1ull, 2ull, 18ull, 65543ull, 1573040ull, 123456789ull}) {
    const long double exact = static_cast<long double>(index) * 65536e9L / 1193182.0L;
    EXPECT_NEAR(static_cast<double>(tickBoundaryOffsetNs(index)), static_cast<double>(exact), 1)
        << index;
  }
}

TEST(TickSchedule, WaitsOnTimeCountEveryBoundaryInTurn) {
  TickSchedule schedule(kStart, 100.0);
  const std::uint32_t first = schedule.tickOfDay();
  std::int64_t now = kStart;
  for (std::uint64_t i = 1; i <= 1000; ++i) {
    const TickSchedule::Due due = schedule.nextDue(now);
    ASSERT_FALSE(due.passed);
    ASSERT_EQ(due.dropped, 0u);
    ASSERT_GT(due.atNs, now);
    now = due.atNs + 100'000;  // noticed 0.1 ms late, then a little computing
    schedule.count(due);
    // Woken early (a key-down): the same boundary is still due.
    ASSERT_EQ(schedule.nextDue(now).atNs, schedule.nextDue(due.atNs).atNs);
  }
  EXPECT_EQ(schedule.tickOfDay(), first + 1000);
}

TEST(TickSchedule, AStallIsDroppedNotCaughtUp) {
  TickSchedule schedule(kStart, 0.0);
  TickSchedule::Due due = schedule.nextDue(kStart);
  schedule.count(due);
  const std::int64_t counted = due.atNs;

  // A wait that starts just after its boundary counts it at once: a key-down, no stall.
  due = schedule.nextDue(counted + static_cast<std::int64_t>(kTickNs) + 10'000);
  EXPECT_TRUE(due.passed);
  EXPECT_EQ(due.dropped, 0u);
  schedule.count(due);

  // Three and a half ticks of computing: one tick counted, the two before it dropped.
  const std::int64_t stallEnd = due.atNs + static_cast<std::int64_t>(3.5 * kTickNs);
  due = schedule.nextDue(stallEnd);
  EXPECT_TRUE(due.passed);
  EXPECT_EQ(due.dropped, 2u);
  schedule.count(due);
  EXPECT_EQ(schedule.tickOfDay(), 3u);
  // And the grid goes on where it was.
  due = schedule.nextDue(stallEnd);
  EXPECT_FALSE(due.passed);
  EXPECT_NEAR(static_cast<double>(due.atNs - counted), 5 * kTickNs, 1);
}

TEST(TickSchedule, ABoundaryIsReachedAtItsExactNanosecond) {
  TickSchedule schedule(kStart, 0.0);
  schedule.count(schedule.nextDue(kStart));
  for (const std::uint64_t index : {2ull, 3ull, 1000ull, 596591ull}) {
    const std::int64_t boundary = schedule.boundaryNs(index);
    TickSchedule waiting = schedule;
    if (index > 2) waiting.count(waiting.nextDue(schedule.boundaryNs(index - 1)));
    const TickSchedule::Due before = waiting.nextDue(boundary - 1);
    EXPECT_FALSE(before.passed) << index;
    EXPECT_EQ(before.atNs, boundary) << index;
    const TickSchedule::Due at = waiting.nextDue(boundary);
    EXPECT_TRUE(at.passed) << index;
    EXPECT_EQ(at.index, index) << index;
    EXPECT_EQ(at.dropped, 0u) << index;
  }
}

TEST(TickSchedule, FallsBackToZeroAtMidnight) {
  TickSchedule schedule(kStart, 86399.85);  // tick 1573039
  ASSERT_EQ(schedule.tickOfDay(), kTicksPerDay - 1);
  schedule.count(schedule.nextDue(kStart));
  EXPECT_EQ(schedule.tickOfDay(), 0u);
}

}  // namespace
}  // namespace ringhunt
