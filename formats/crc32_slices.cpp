// CRC-32 by slices. A screen's bytes are colours 0 to 15, so 32 bytes in a row are 16 pairs
// of four-bit values, and each pair (one byte of `w | w >> 4`) takes one look-up in a table
// for its place in the block: 16 look-ups and 4 for the register per 32 bytes, where a
// byte-at-a-time table takes 32 dependent ones. A block with any byte above 15 goes by
// slices of 8 bytes instead, so every input gets the one CRC-32.
#include "formats/crc32_slices.h"

#include <array>
#include <bit>
#include <cstring>

namespace ringhunt {
namespace {

// The words are read as they lie in memory, their first byte the lowest.
static_assert(std::endian::native == std::endian::little);

constexpr std::size_t kBlock = 32;
constexpr std::uint64_t kHighNibbles = 0xF0F0F0F0F0F0F0F0u;

// Plain arrays, read by raw indexing: in the page's build, made for size, the accessors of
// std::array are not inlined, and they would cost more than the look-ups.
struct CrcTables {
  // byteThenZeros[j][v]: the register's change for byte v followed by j zero bytes.
  std::uint32_t byteThenZeros[8][256];
  // The register's four bytes at the start of a block, carried over its 32 bytes.
  std::uint32_t registerOverBlock[4][256];
  // pairAt[m][lo | hi << 4]: bytes lo, hi (each below 16) at places 2m, 2m + 1 of a block.
  std::uint32_t pairAt[kBlock / 2][256];
};

CrcTables makeTables() {
  std::array<std::array<std::uint32_t, 256>, kBlock> zeros{};
  for (std::uint32_t n = 0; n < 256; ++n) {
    std::uint32_t c = n;
    for (int bit = 0; bit < 8; ++bit) c = (c & 1u) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    zeros[0][n] = c;
  }
  for (std::size_t j = 1; j < kBlock; ++j) {
    for (std::size_t n = 0; n < 256; ++n) {
      zeros[j][n] = (zeros[j - 1][n] >> 8) ^ zeros[0][zeros[j - 1][n] & 0xFFu];
    }
  }
  CrcTables tables{};
  for (std::size_t n = 0; n < 256; ++n) {
    for (std::size_t j = 0; j < 8; ++j) tables.byteThenZeros[j][n] = zeros[j][n];
    for (std::size_t k = 0; k < 4; ++k) tables.registerOverBlock[k][n] = zeros[kBlock - 1 - k][n];
  }
  for (std::size_t m = 0; m < kBlock / 2; ++m) {
    for (std::size_t lo = 0; lo < 16; ++lo) {
      for (std::size_t hi = 0; hi < 16; ++hi) {
        tables.pairAt[m][lo | hi << 4] =
            zeros[kBlock - 1 - 2 * m][lo] ^ zeros[kBlock - 2 - 2 * m][hi];
      }
    }
  }
  return tables;
}

const CrcTables& crcTables() {
  static const CrcTables tables = makeTables();
  return tables;
}

inline std::uint32_t byteAt(std::uint64_t word, unsigned place) {
  return static_cast<std::uint32_t>(word >> (8 * place)) & 0xFFu;
}

}  // namespace

std::uint32_t crc32BySlices(const std::uint8_t* bytes, std::size_t size) {
  const CrcTables& t = crcTables();
  std::uint32_t crc = 0xFFFFFFFFu;
  for (; size >= kBlock; bytes += kBlock, size -= kBlock) {
    std::uint64_t words[kBlock / 8];
    std::memcpy(words, bytes, kBlock);
    const std::uint64_t any = words[0] | words[1] | words[2] | words[3];
    if ((any & kHighNibbles) != 0) {
      // Slices of 8 bytes, the register folded into the first four of each.
      for (std::uint64_t word : words) {
        word ^= crc;
        crc = 0;
        for (unsigned place = 0; place < 8; ++place) {
          crc ^= t.byteThenZeros[7 - place][byteAt(word, place)];
        }
      }
      continue;
    }
    std::uint32_t next =
        t.registerOverBlock[0][byteAt(crc, 0)] ^ t.registerOverBlock[1][byteAt(crc, 1)] ^
        t.registerOverBlock[2][byteAt(crc, 2)] ^ t.registerOverBlock[3][byteAt(crc, 3)];
    // Zero bytes change nothing but the register's place, and most of a screen is black.
    for (unsigned i = 0; i < kBlock / 8 && any != 0; ++i) {
      if (words[i] == 0) continue;
      const std::uint64_t pairs = words[i] | words[i] >> 4;
      next ^= t.pairAt[4 * i][byteAt(pairs, 0)] ^ t.pairAt[4 * i + 1][byteAt(pairs, 2)] ^
              t.pairAt[4 * i + 2][byteAt(pairs, 4)] ^ t.pairAt[4 * i + 3][byteAt(pairs, 6)];
    }
    crc = next;
  }
  for (; size > 0; ++bytes, --size) {
    crc = t.byteThenZeros[0][(crc ^ *bytes) & 0xFFu] ^ (crc >> 8);
  }
  return crc ^ 0xFFFFFFFFu;
}

}  // namespace ringhunt
