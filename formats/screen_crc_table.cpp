// The screen checksum for the WebAssembly builds, which have no libdeflate: the same CRC-32
// by tables of our own (crc32_slices.cpp), so the same trace lines.
#include "formats/crc32_slices.h"
#include "formats/trace.h"
#include "platform/screen.h"

namespace ringhunt {

std::uint32_t screenCrc(const Screen& screen) {
  return crc32BySlices(screen.pixels.data(), screen.pixels.size());
}

}  // namespace ringhunt
