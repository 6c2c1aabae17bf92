// Text read back from pixels, cell by cell, by matching each 8 x 8 cell against the font:
// for the screen buffer in the tests and for a screenshot sampled back to the buffer's grid.
#pragma once
#include <functional>
#include <set>
#include <string>

#include "platform/screen.h"

namespace ringhunt::testing {

// The colour index at (x, y) of a 320 x 200 grid; any negative value for "no palette colour".
using PixelAt = std::function<int(int x, int y)>;

PixelAt pixelsOf(const Screen& screen);

struct ReadCell {
  char character;  // '?' where the cell holds no glyph in a single colour on black
  int colour;      // the glyph's ink; 0 for the blank cell of a space, -1 with '?'
  bool operator==(const ReadCell&) const = default;
};

// The cell at text row 1..25, column 1..40.
ReadCell readCell(const PixelAt& pixels, int row, int column);

// The characters of `count` cells from (row, column) on.
std::string readText(const PixelAt& pixels, int row, int column, int count);

// Every value found in the eight pixel lines of text row `row`.
std::set<int> coloursInRow(const PixelAt& pixels, int row);

}  // namespace ringhunt::testing
