// The time of day as the game reads it: hundredths of a second derived from the
// time-of-day tick count, so the clock changes only once per tick (by 0.05 or 0.06 s) and
// falls back to 0 at midnight.
#pragma once
#include <cstdint>

namespace ringhunt {

struct Layer;

inline constexpr std::uint32_t kHundredthsPerDay = 8640000;

// Tick count 0..1573039 to hundredths since midnight: floor(n * 8640000 / 1573040).
std::uint32_t hundredthsForTick(std::uint32_t tickOfDay);

// Hundredths / 100, rounded once to single precision: 8639999 gives 86399.9921875.
float secondsForHundredths(std::uint32_t hundredths);

// Seconds since midnight by the rules clock; never waits.
float clockSeconds(const Layer& layer);

}  // namespace ringhunt
