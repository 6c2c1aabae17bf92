// CRC-32 (reflected polynomial 0xEDB88320), as zlib, PNG and the trace's screen checksum
// use it: libdeflate's in the native builds, a table of our own in the WebAssembly ones.
#pragma once
#include <cstdint>
#include <span>

namespace ringhunt {

// The CRC of `bytes` following on from `crc`, the CRC of the bytes before them (0 for none).
std::uint32_t crc32(std::span<const std::uint8_t> bytes, std::uint32_t crc = 0);

}  // namespace ringhunt
