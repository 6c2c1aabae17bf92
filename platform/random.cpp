// The generator's step and its seeding from a double's bit pattern.
#include "platform/random.h"

#include <cstring>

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
  // A copy of the bytes rather than std::bit_cast, which some standard libraries we build
  // with lack.
  std::uint64_t bits = 0;
  static_assert(sizeof bits == sizeof value);
  std::memcpy(&bits, &value, sizeof bits);
  const auto word = static_cast<std::uint32_t>(((bits >> 48) ^ (bits >> 32)) & 0xFFFFu);
  random.state = (word << 8) | (random.state & 0xFFu);
}

}  // namespace ringhunt
