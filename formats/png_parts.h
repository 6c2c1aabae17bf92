// An indexed PNG of the screen put together around a zlib stream made elsewhere, for the
// page, whose build has no libpng: the browser's own compressor deflates the rows. The
// file is the one writeScreenPng writes (4 bits a pixel, the 16 colours in index order),
// only its compression may differ.
#pragma once
#include <cstdint>
#include <span>
#include <vector>

#include "formats/png.h"

namespace ringhunt {

// The picture's rows as the PNG stores them before compression, each a filter byte (none)
// and two pixels a byte; `indices` are the screen's 320 x 200 colour indices (0 to 15),
// each pixel becoming a `block`.
std::vector<std::uint8_t> screenPngRows(std::span<const std::uint8_t> indices, PixelBlock block);

// The PNG file of a picture `block` times the screen's size whose rows, compressed as a
// zlib stream, are `zlibRows`.
std::vector<std::uint8_t> screenPngAround(std::span<const std::uint8_t> zlibRows, PixelBlock block);

}  // namespace ringhunt
