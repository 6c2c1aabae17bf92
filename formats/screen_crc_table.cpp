// The screen checksum by a byte-at-a-time table, for the WebAssembly builds, which have no
// libdeflate: the same CRC-32 (reflected polynomial 0xEDB88320), so the same trace lines.
#include <array>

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

std::uint32_t screenCrc(const Screen& screen) {
  std::uint32_t crc = 0xFFFFFFFFu;
  for (const std::uint8_t byte : screen.pixels) crc = kCrcTable[(crc ^ byte) & 0xFFu] ^ (crc >> 8);
  return crc ^ 0xFFFFFFFFu;
}

}  // namespace ringhunt
