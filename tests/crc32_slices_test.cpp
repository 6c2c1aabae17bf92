// The WebAssembly builds' CRC-32 against the definition, bit by bit: screens (bytes 0 to 15,
// the fast path), any bytes (the slices of 8), and blocks that switch between the two.
#include "formats/crc32_slices.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace ringhunt {
namespace {

std::uint32_t crc32ByBits(const std::vector<std::uint8_t>& bytes) {
  std::uint32_t crc = 0xFFFFFFFFu;
  for (const std::uint8_t byte : bytes) {
    crc ^= byte;
    for (int bit = 0; bit < 8; ++bit) crc = (crc & 1u) != 0 ? 0xEDB88320u ^ (crc >> 1) : crc >> 1;
  }
  return crc ^ 0xFFFFFFFFu;
}

TEST(Crc32Slices, CheckValue) {
  const std::string text = "123456789";
  EXPECT_EQ(crc32BySlices(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()),
            0xCBF43926u);
  EXPECT_EQ(crc32BySlices(nullptr, 0), 0u);
}

struct Filling {
  const char* name;
  unsigned below;         // each byte uniform in 0..below-1
  std::size_t highEvery;  // and every highEvery-th byte 0xF0 (0: never)
};

TEST(Crc32Slices, MatchesTheDefinition) {
  const Filling fillings[] = {
      {"black", 1, 0},
      {"colours", 16, 0},
      {"sparse colours", 2, 0},
      {"any bytes", 256, 0},
      {"colours, one high a block", 16, 37},
      {"colours, high at a block's end", 16, 32},
  };
  const std::size_t sizes[] = {1, 7, 8, 31, 32, 33, 63, 64, 65, 100, 320, 64000, 64003};
  std::mt19937 random(27);
  for (const Filling& filling : fillings) {
    for (const std::size_t size : sizes) {
      std::vector<std::uint8_t> bytes(size);
      for (std::size_t i = 0; i < size; ++i) {
        bytes[i] = static_cast<std::uint8_t>(random() % filling.below);
        if (filling.highEvery != 0 && i % filling.highEvery == filling.highEvery - 1)
          bytes[i] = 0xF0;
      }
      EXPECT_EQ(crc32BySlices(bytes.data(), bytes.size()), crc32ByBits(bytes))
          << filling.name << ", " << size << " bytes";
    }
  }
}

}  // namespace
}  // namespace ringhunt
