// CRC-32 by a byte-at-a-time table, for the WebAssembly builds, which have no libdeflate:
// the same checksum, so the same trace lines and PNG chunks.
#include <array>

#include "formats/crc32.h"
#include "formats/trace.h"
#include "platform/screen.h"

namespace ringhunt {
namespace {

constexpr std::array<std::uint32_t, 256> crcTable() {
  std::array<std::uint32_t, 256> table{};
  for (std::uint32_t n = 0; n < table.size(); ++n) {
    std::uint32_t c = n;
    for (int bit = 0; bit < 8; ++bit) c = (c & 1u) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    table[n] = c;
  }
  return table;
}

constexpr std::array<std::uint32_t, 256> kCrcTable = crcTable();

}  // namespace

std::uint32_t crc32(std::span<const std::uint8_t> bytes, std::uint32_t crc) {
  crc ^= 0xFFFFFFFFu;
  for (const std::uint8_t byte : bytes) crc = kCrcTable[(crc ^ byte) & 0xFFu] ^ (crc >> 8);
  return crc ^ 0xFFFFFFFFu;
}

std::uint32_t screenCrc(const Screen& screen) { return crc32(screen.pixels); }

}  // namespace ringhunt
