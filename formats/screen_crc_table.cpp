// CRC-32 for the WebAssembly builds, which have no libdeflate: the same checksum by tables of
// our own (crc32_slices.cpp), so the same trace lines and PNG chunks.
#include "formats/crc32.h"
#include "formats/crc32_slices.h"
#include "formats/trace.h"
#include "platform/screen.h"

namespace ringhunt {

std::uint32_t crc32(std::span<const std::uint8_t> bytes, std::uint32_t crc) {
  return crc32BySlices(bytes.data(), bytes.size(), crc);
}

std::uint32_t screenCrc(const Screen& screen) { return crc32(screen.pixels); }

}  // namespace ringhunt
