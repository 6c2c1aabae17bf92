// The program's icon: the ring among its hunters and the score bar, drawn in the screen's
// palette on a grid of 16 x 16 cells, so that every size a whole multiple of 16 is crisp.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace ringhunt {

inline constexpr int kIconCells = 16;

// The colour index 0 to 15 of cell (x, y), 0 <= x, y < 16; 0 is the black ground.
std::uint8_t iconCell(int x, int y);

// The icon at `size` x `size` pixels (size a positive multiple of 16), row by row.
std::vector<std::uint8_t> iconPixels(int size);

// The same picture as a scalable SVG document, one square per lit cell.
std::string iconSvg();

}  // namespace ringhunt
