// Layout, sampling and drawing of the picture.
#include "hosts/realtime/picture.h"

#include <algorithm>
#include <cstring>

namespace ringhunt {

// Places a 4:3 picture in the window and draws the 16-colour buffer into it. A resize works out
// the layout and one table of samples per axis, and draws then only follow those tables. Each draw
// compares the buffer with the copy it last showed, scales the changed rows to the picture's
// width, and blends pairs of those scaled rows into window rows. The full-draw flag, set by a
// resize, overrides the comparison until one draw has finished. A resize has to come before the
// first draw, since it fills the tables and the palette.
PictureLayout layoutPicture(int width, int height) {
  width = std::max(width, 1);
  height = std::max(height, 1);
  PictureLayout layout;
  // Widths and heights as 64-bit products so no window size can overflow.
  if (std::int64_t{width} * 3 <= std::int64_t{height} * 4) {
    layout.width = width;
    // Rounded to the nearest, a half upwards: width 1366 gives 4100 / 4 = 1025.
    layout.height = std::max(1, static_cast<int>((std::int64_t{width} * 3 + 2) / 4));
  } else {
    layout.height = height;
    layout.width = std::max(1, static_cast<int>((std::int64_t{height} * 4 + 1) / 3));
  }
  layout.width = std::min(layout.width, width);
  layout.height = std::min(layout.height, height);
  layout.x = (width - layout.width) / 2;
  layout.y = (height - layout.height) / 2;
  // Rounded up, so the magnified buffer is never smaller than the picture: width 1440 gives factor
  // 5, that is 1600 pixels to shrink from.
  layout.factorX = std::max(1, (layout.width + kScreenWidth - 1) / kScreenWidth);
  layout.factorY = std::max(1, (layout.height + kScreenHeight - 1) / kScreenHeight);
  return layout;
}

std::vector<AxisSample> sampleAxis(int sourceLength, int factor, int outputLength) {
  std::vector<AxisSample> samples(static_cast<std::size_t>(std::max(outputLength, 0)));
  const std::int64_t magnified = std::int64_t{sourceLength} * factor;
  for (int i = 0; i < outputLength; ++i) {
    // The centre of window pixel i in magnified pixels, less half a pixel, in 1/256ths:
    // ((i + 1/2) * magnified / output - 1/2) * 256, rounded down.
    const std::int64_t position = ((2 * i + 1) * magnified * 128) / outputLength - 128;
    // The position is never below -128, so its floor is -1 when negative; plain division would
    // round it to 0.
    std::int64_t low = position >= 0 ? position / 256 : -1;
    std::int64_t fraction = position - low * 256;
    const std::int64_t high = std::min(low + 1, magnified - 1);
    if (low < 0) {
      low = 0;
      fraction = 0;
    }
    AxisSample& sample = samples[static_cast<std::size_t>(i)];
    sample.first = static_cast<std::uint16_t>(low / factor);
    sample.second = static_cast<std::uint16_t>(high / factor);
    // Two magnified pixels from one buffer pixel need no blend. With 320 pixels, factor 5 and
    // output 1440, i = 4 gives position 1152: low 4, high 5, so buffer pixels 0 and 1 mix with
    // weight 128.
    sample.weight = sample.first == sample.second ? 0 : static_cast<std::uint16_t>(fraction);
    // Keeps draw() from redoing a window row for a change in a buffer row that adds nothing to it.
    if (sample.weight == 0) sample.second = sample.first;
  }
  return samples;
}

void PictureScaler::resize(int width, int height, const std::array<std::uint32_t, 16>& palette,
                           std::uint32_t black) {
  width_ = std::max(width, 1);
  height_ = std::max(height, 1);
  layout_ = layoutPicture(width_, height_);
  palette_ = palette;
  black_ = black;
  columns_ = sampleAxis(kScreenWidth, layout_.factorX, layout_.width);
  rows_ = sampleAxis(kScreenHeight, layout_.factorY, layout_.height);
  scaledRows_.assign(static_cast<std::size_t>(layout_.width) * kScreenHeight, 0);
  full_ = true;
}

// Scales across only; the result stays in scaledRows_, so a later draw can blend a changed row
// with an unchanged neighbour without scaling that one again.
void PictureScaler::scaleSourceRow(const Screen& screen, int row) {
  const std::uint8_t* source = &screen.pixels[static_cast<std::size_t>(row) * kScreenWidth];
  std::uint32_t* out =
      &scaledRows_[static_cast<std::size_t>(row) * static_cast<std::size_t>(layout_.width)];
  for (const AxisSample& column : columns_) {
    const std::uint32_t first = palette_[source[column.first] & 15];
    *out++ = column.weight == 0
                 ? first
                 : mixPixels(first, palette_[source[column.second] & 15], column.weight);
  }
}

const std::vector<RowSpan>& PictureScaler::draw(const Screen& screen, std::uint8_t* pixels,
                                                int pitch) {
  spans_.clear();
  bool anyChanged = false;
  for (int row = 0; row < kScreenHeight; ++row) {
    const std::size_t offset = static_cast<std::size_t>(row) * kScreenWidth;
    const bool changed =
        full_ || std::memcmp(&screen.pixels[offset], &shown_.pixels[offset], kScreenWidth) != 0;
    rowChanged_[static_cast<std::size_t>(row)] = changed;
    if (!changed) continue;
    anyChanged = true;
    std::memcpy(&shown_.pixels[offset], &screen.pixels[offset], kScreenWidth);
    scaleSourceRow(screen, row);
  }
  // A full draw marks every row changed, so it never leaves here with full_ still set.
  if (!anyChanged) return spans_;

  const auto rowAt = [&](int y) {
    return reinterpret_cast<std::uint32_t*>(pixels + static_cast<std::ptrdiff_t>(y) * pitch);
  };
  const auto pictureWidth = static_cast<std::size_t>(layout_.width);
  if (full_) {
    for (int y = 0; y < height_; ++y) std::fill_n(rowAt(y), width_, black_);
  }
  for (int i = 0; i < layout_.height; ++i) {
    const AxisSample& sample = rows_[static_cast<std::size_t>(i)];
    if (!rowChanged_[sample.first] && !rowChanged_[sample.second]) continue;
    std::uint32_t* out = rowAt(layout_.y + i) + layout_.x;
    const std::uint32_t* first = &scaledRows_[sample.first * pictureWidth];
    if (sample.weight == 0) {
      std::memcpy(out, first, pictureWidth * sizeof(std::uint32_t));
    } else {
      const std::uint32_t* second = &scaledRows_[sample.second * pictureWidth];
      for (std::size_t x = 0; x < pictureWidth; ++x) {
        out[x] = mixPixels(first[x], second[x], sample.weight);
      }
    }
    const int y = layout_.y + i;
    // Rows that touch the last span extend it, so a gap between spans means rows left as they
    // were.
    if (!spans_.empty() && spans_.back().end == y) {
      spans_.back().end = y + 1;
    } else {
      spans_.push_back({y, y + 1});
    }
  }
  if (full_) {
    // The border was painted too, so the spans of the picture alone would leave it out.
    spans_.assign(1, RowSpan{0, height_});
    full_ = false;
  }
  return spans_;
}

}  // namespace ringhunt
