// The death sweep as a viewer sees it: the rules paint it in no time, the window and the
// moving pictures show it as a picture every few rows over one second.
#pragma once
#include <cstdint>

#include "platform/screen.h"

namespace ringhunt {

inline constexpr int kSweepRowsPerPicture = 8;
inline constexpr int kSweepRows = kScreenHeight + 1;
inline constexpr std::uint32_t kSweepHundredths = 100;

// Whether a picture is shown once row y (0 to 200) is painted.
constexpr bool sweepPictureAfterRow(int y) {
  return (y + 1) % kSweepRowsPerPicture == 0 || y + 1 == kSweepRows;
}

// Hundredths since the sweep began at which the picture after row y gives way to the next.
constexpr std::uint32_t sweepPictureEnds(int y) {
  return kSweepHundredths * static_cast<std::uint32_t>(y + 1) / kSweepRows;
}

// The same moment for a real-time host, whose sweep began at `startNs` on its clock: every
// host and the moving pictures keep one picture the same hundredths.
constexpr std::int64_t sweepPictureEndsNs(std::int64_t startNs, int y) {
  constexpr std::int64_t kNsPerHundredth = 10'000'000;
  return startNs + kNsPerHundredth * std::int64_t{sweepPictureEnds(y)};
}

}  // namespace ringhunt
