// CRC-32 (the reflected polynomial 0xEDB88320, as zlib and libdeflate compute it) by tables
// of our own, for the builds that have no libdeflate: the WebAssembly ones.
#pragma once
#include <cstddef>
#include <cstdint>

namespace ringhunt {

std::uint32_t crc32BySlices(const std::uint8_t* bytes, std::size_t size);

}  // namespace ringhunt
