// The generator's step and its seeding from a double's bit pattern.
#include "platform/random.h"

#include <bit>

namespace ringhunt {

float randomUnit(RandomSource& random) {
  constexpr std::uint64_t kMultiplier = 0xFD43FD;
  constexpr std::uint64_t kIncrement = 0xC39EC3;
  random.state = static_cast<std::uint32_t>((random.state * kMultiplier + kIncrement) & 0xFFFFFFu);
  return static_cast<float>(random.state) / 16777216.0f;
}

int randomBelow(RandomSource& random, int range) {
  return static_cast<int>(static_cast<double>(randomUnit(random)) * range);
}

void seedRandom(RandomSource& random, double value) {
  const auto bits = std::bit_cast<std::uint64_t>(value);
  const auto word = static_cast<std::uint32_t>(((bits >> 48) ^ (bits >> 32)) & 0xFFFFu);
  random.state = (word << 8) | (random.state & 0xFFu);
}

}  // namespace ringhunt
