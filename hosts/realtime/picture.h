// The picture in a window or on a page: where the 320 x 200 buffer goes (a 4:3 picture, a pixel 6/5
// as tall as wide, centred on black), and the scaler that draws it: nearest neighbour up to a whole
// multiple at least as large as the picture, then a linear fit down to its size, so an edge between
// two pixels blends over at most one window row or column, and at 1600 x 1200 and its whole
// multiples every pixel is exact. No SDL here: it draws into plain memory.
#pragma once
#include <array>
#include <cstdint>
#include <vector>

#include "platform/screen.h"

namespace ringhunt {

struct PictureLayout {
  int x = 0, y = 0;              // top-left corner in the window
  int width = 0, height = 0;     // width : height is 4 : 3, as near as whole pixels allow
  int factorX = 1, factorY = 1;  // the whole multiples of the nearest-neighbour step
};

// The largest 4:3 picture that fits a window of `width` x `height` pixels, centred. Sizes
// below 1 count as 1.
PictureLayout layoutPicture(int width, int height);

// How one window row (or column) samples the buffer: the buffer rows `first` and `second`,
// mixed with `weight` / 256 of `second` (0: `first` alone).
struct AxisSample {
  std::uint16_t first = 0, second = 0;
  std::uint16_t weight = 0;
};

// The samples of `outputLength` window positions over `sourceLength` buffer positions
// magnified by the whole `factor` first.
std::vector<AxisSample> sampleAxis(int sourceLength, int factor, int outputLength);

// A range of window rows, [begin, end).
struct RowSpan {
  int begin, end;
};

// Draws the buffer into 32-bit pixels whose four channels are one byte each, in any order
// (the palette comes already in the target's format). Remembers what it drew, so a second
// call with an unchanged buffer draws nothing.
class PictureScaler {
 public:
  // A window of `width` x `height`; the next draw is a full one. Allocates.
  void resize(int width, int height, const std::array<std::uint32_t, 16>& palette,
              std::uint32_t black);
  // The next draw redraws everything, border included (the window lost its contents).
  void invalidate() { full_ = true; }

  const PictureLayout& layout() const { return layout_; }
  int width() const { return width_; }
  int height() const { return height_; }

  // Draws what changed since the last draw into `pixels` (`pitch` bytes per row) and returns
  // the window rows it wrote, in order, or none. A full draw returns the whole window.
  const std::vector<RowSpan>& draw(const Screen& screen, std::uint8_t* pixels, int pitch);
  // Whether the last draw took buffer row `row` (0..199) anew: changed, or a full draw.
  bool sourceRowChanged(int row) const { return rowChanged_[static_cast<std::size_t>(row)]; }

 private:
  void scaleSourceRow(const Screen& screen, int row);

  int width_ = 0, height_ = 0;
  PictureLayout layout_;
  std::array<std::uint32_t, 16> palette_{};
  std::uint32_t black_ = 0;
  std::vector<AxisSample> columns_, rows_;
  std::vector<std::uint32_t> scaledRows_;  // each buffer row at the picture's width
  Screen shown_;
  std::array<bool, kScreenHeight> rowChanged_{};
  std::vector<RowSpan> spans_;
  bool full_ = true;
};

// One byte-wide channel at a time: (256 - weight) / 256 of `a` and weight / 256 of `b`.
constexpr std::uint32_t mixPixels(std::uint32_t a, std::uint32_t b, std::uint32_t weight) {
  const std::uint32_t keep = 256 - weight;
  const std::uint32_t redBlue = (((a & 0x00FF00FFu) * keep + (b & 0x00FF00FFu) * weight) >> 8);
  const std::uint32_t greenAlpha =
      ((a >> 8) & 0x00FF00FFu) * keep + ((b >> 8) & 0x00FF00FFu) * weight;
  return (redBlue & 0x00FF00FFu) | (greenAlpha & 0xFF00FF00u);
}

}  // namespace ringhunt
