// The 8 x 8 glyphs of the printable characters 32 to 126, our own drawing.
// Row 0 is the top of the cell; in each row byte, bit 7 is the leftmost pixel.
#pragma once
#include <array>
#include <cstdint>

namespace ringhunt {

using Glyph = std::array<std::uint8_t, 8>;

inline constexpr int kFirstGlyph = 32;
inline constexpr int kLastGlyph = 126;

// The glyph of character `code`; codes outside 32..126 give the blank glyph of the space.
const Glyph& glyphFor(unsigned char code);

}  // namespace ringhunt
