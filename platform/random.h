// The random source: a 24-bit linear congruential generator reproduced bit for bit, since
// replays depend on every draw.
#pragma once
#include <cstdint>

namespace ringhunt {

struct RandomSource {
  std::uint32_t state = 0x050000;  // 24 bits
};

// One draw: advances the state and gives state / 2^24, a multiple of 2^-24 in [0, 1).
float randomUnit(RandomSource& random);

// One draw, as randomUnit: its integer part of draw * range, 0..range-1 for a range above 0.
// The product is formed in double, where it is exact; in single precision a draw just below 1
// would round up to `range`.
int randomBelow(RandomSource& random, int range);

// Draws nothing: bits 8..23 of the state become the exclusive or of bits 48..63 and 32..47 of
// `value`'s IEEE-754 pattern; bits 0..7 are kept.
void seedRandom(RandomSource& random, double value);

}  // namespace ringhunt
