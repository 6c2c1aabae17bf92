// The screen checksum through libdeflate's CRC-32, the fast one the native programs use.
#include <libdeflate.h>

#include "formats/trace.h"
#include "platform/screen.h"

namespace ringhunt {

std::uint32_t screenCrc(const Screen& screen) {
  return libdeflate_crc32(0, screen.pixels.data(), screen.pixels.size());
}

}  // namespace ringhunt
