// The pacing figures: the lateness histogram's percentiles at its step edges and its clamps,
// and the statistics line they make.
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

TEST(PacingLine, NamesEachFigure) {
  PacingFigures figures;
  figures.frames = 180;
  figures.ticks = 200;
  figures.dropped = 3;
  figures.pictures = 170;
  figures.playNs = 10'000'000'000;
  figures.presentCpuNs = 250'000'000;
  figures.lateness.add(80'000);
  EXPECT_EQ(pacingLine(figures, 1.5),
            "ringhunt: frames 180 ticks 200 fps 18.00 lateness p50 0.09 p99 0.09 max 0.08 ms "
            "dropped 3 cpu 1.50 s (presenting 0.25 s) pictures 170\n");
  EXPECT_NE(pacingLine(PacingFigures{}, 0).find(" fps 0.00 "), std::string::npos);
}

}  // namespace
}  // namespace ringhunt
