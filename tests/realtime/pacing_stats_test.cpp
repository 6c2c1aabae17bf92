// The pacing figures: the lateness histogram's percentiles at its step edges and its clamps,
// stalls told from the death sweep's ticks, the statistics line they make and its switch.
#include "hosts/realtime/pacing_stats.h"

#include <gtest/gtest.h>

namespace ringhunt {
namespace {

TEST(LatenessHistogram, PercentilesAreTheUpperEndsOfTheirSteps) {
  LatenessHistogram lateness;
  EXPECT_EQ(lateness.percentileMs(0.5), 0);  // no ticks yet
  EXPECT_EQ(lateness.maxMs(), 0);
  // 98 ticks 0.05 ms late, one at 1.234 ms, one at 7 ms.
  for (int i = 0; i < 98; ++i) lateness.add(50'000);
  lateness.add(1'234'000);
  lateness.add(7'000'000);
  EXPECT_DOUBLE_EQ(lateness.percentileMs(0.5), 0.06);
  EXPECT_DOUBLE_EQ(lateness.percentileMs(0.98), 0.06);  // the 98th of 100
  EXPECT_DOUBLE_EQ(lateness.percentileMs(0.99), 1.24);  // the 99th
  EXPECT_DOUBLE_EQ(lateness.percentileMs(1.0), 7.01);
  EXPECT_DOUBLE_EQ(lateness.maxMs(), 7.0);
  EXPECT_EQ(lateness.total(), 100u);
}

TEST(LatenessHistogram, EarlyAndVeryLateTicksLandInTheEndSteps) {
  LatenessHistogram lateness;
  lateness.add(-3'000);         // a clock read a little before the boundary
  lateness.add(9'999);          // the last nanosecond of the first step
  lateness.add(10'000);         // the first of the second
  lateness.add(5'000'000'000);  // a stall of five seconds
  EXPECT_DOUBLE_EQ(lateness.percentileMs(0.0), 0.01);
  EXPECT_DOUBLE_EQ(lateness.percentileMs(0.34), 0.01);
  EXPECT_DOUBLE_EQ(lateness.percentileMs(0.67), 0.02);
  EXPECT_DOUBLE_EQ(lateness.percentileMs(1.0), 20.0);  // the last step holds the rest
  EXPECT_DOUBLE_EQ(lateness.maxMs(), 5000.0);
}

TEST(PacingLine, NamesEachFigureForWhatItCounts) {
  PacingFigures figures;
  figures.frames = 180;
  figures.ticks = 200;
  figures.playTicks = 182;
  figures.stalled = 3;
  figures.paced = 18;
  figures.pictures = 170;
  figures.playNs = 10'000'000'000;
  figures.presentCpuNs = 250'000'000;
  figures.lateness.add(80'000);
  EXPECT_EQ(pacingLine(figures, 1.5),
            "ringhunt: frames 180, ticks 200, 18.20 ticks/s in play, tick lateness p50 0.09 p99 "
            "0.09 max 0.08 ms, ticks lost to stalls 3, ticks passed in death sweeps 18, cpu "
            "1.50 s (0.25 s showing pictures), pictures shown 170\n");
  EXPECT_NE(pacingLine(PacingFigures{}, 0).find(" 0.00 ticks/s in play,"), std::string::npos);
}

TEST(PacingLine, CountsAsStallsOnlyTheTicksNotPassedInADeathSweep) {
  TickSchedule schedule(0, 0.0);
  PacingFigures figures;
  countTick(figures, schedule, schedule.nextDue(0), 0);
  // A second's sweep just after the counted boundary, then a wait 3.5 ticks after it.
  const std::int64_t sweepStart = schedule.boundaryNs(1) + 1000;
  const std::int64_t sweepEnd = sweepStart + 1'000'000'000;
  schedule.hostPaced(sweepStart, sweepEnd);
  const std::int64_t tick = schedule.boundaryNs(2) - schedule.boundaryNs(1);
  countTick(figures, schedule, schedule.nextDue(sweepEnd + 7 * tick / 2), std::nullopt);
  // Boundaries 2 to 19 passed in the sweep, 20 and 21 after it; 22 is counted.
  EXPECT_EQ(figures.paced, 18u);
  EXPECT_EQ(figures.stalled, 2u);
  EXPECT_EQ(figures.ticks, 2u);
  // The next stall is no sweep's.
  countTick(figures, schedule, schedule.nextDue(schedule.boundaryNs(25)), std::nullopt);
  EXPECT_EQ(figures.paced, 18u);
  EXPECT_EQ(figures.stalled, 4u);
}

TEST(PacingLine, IsWantedForAnyValueButTheOnesThatSayNo) {
  for (const char* off : {"", "0", "false", "no", "off", "FALSE", "No", "OFF"}) {
    EXPECT_FALSE(pacingLineWanted(off)) << "'" << off << "'";
  }
  EXPECT_FALSE(pacingLineWanted(nullptr));
  for (const char* on : {"1", "yes", "true", "on", "2", "00", "offf"}) {
    EXPECT_TRUE(pacingLineWanted(on)) << "'" << on << "'";
  }
}

}  // namespace
}  // namespace ringhunt
