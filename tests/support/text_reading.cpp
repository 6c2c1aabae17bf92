// Cell matching: a glyph matches where its set bits share one colour and its clear bits are
// black; the space matches only an all-black cell.
#include "support/text_reading.h"

#include "platform/font.h"

namespace ringhunt::testing {

PixelAt pixelsOf(const Screen& screen) {
  // The function keeps a reference, so the screen must outlive it, and later drawing shows
  // through.
  return [&screen](int x, int y) {
    return static_cast<int>(
        getPixel(screen, static_cast<std::int16_t>(x), static_cast<std::int16_t>(y)));
  };
}

ReadCell readCell(const PixelAt& pixels, int row, int column) {
  const int left = 8 * (column - 1), top = 8 * (row - 1);
  // Codes are tried in ascending order and the first full match wins. An all-black cell matches
  // the blank glyph with its ink still 0.
  for (int code = kFirstGlyph; code <= kLastGlyph; ++code) {
    const Glyph& glyph = glyphFor(static_cast<unsigned char>(code));
    int ink = 0;
    bool matches = true;
    for (int dy = 0; dy < 8 && matches; ++dy) {
      for (int dx = 0; dx < 8 && matches; ++dx) {
        const int p = pixels(left + dx, top + dy);
        // The high bit is the leftmost pixel, so a glyph row of 0xC0 inks columns 0 and 1. The
        // first inked pixel fixes the colour and must be above 0, which rules out both black and
        // the negative "no palette colour".
        if ((glyph[static_cast<std::size_t>(dy)] & (0x80 >> dx)) == 0) {
          matches = p == 0;
        } else if (ink == 0) {
          matches = p > 0;
          ink = p;
        } else {
          matches = p == ink;
        }
      }
    }
    if (matches) return {static_cast<char>(code), ink};
  }
  return {'?', -1};
}

std::string readText(const PixelAt& pixels, int row, int column, int count) {
  std::string text;
  // An unreadable cell adds '?', just as a printed question mark does; only readCell's colour
  // separates the two.
  for (int c = column; c < column + count; ++c) text += readCell(pixels, row, c).character;
  return text;
}

std::set<int> coloursInRow(const PixelAt& pixels, int row) {
  std::set<int> found;
  for (int y = 8 * (row - 1); y < 8 * row; ++y) {
    for (int x = 0; x < kScreenWidth; ++x) found.insert(pixels(x, y));
  }
  return found;
}

}  // namespace ringhunt::testing
