// CRC-32 through libdeflate's, the fast one the native programs use.
#include <libdeflate.h>

#include "formats/crc32.h"
#include "formats/trace.h"
#include "platform/screen.h"

namespace ringhunt {

std::uint32_t crc32(std::span<const std::uint8_t> bytes, std::uint32_t crc) {
  return libdeflate_crc32(crc, bytes.data(), bytes.size());
}

std::uint32_t screenCrc(const Screen& screen) { return crc32(screen.pixels); }

}  // namespace ringhunt
