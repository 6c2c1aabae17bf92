// The page's colours are the palette as a canvas's ImageData stores them (RGBA bytes).
#include "hosts/web/page_picture.h"

#include <array>
#include <cstddef>

namespace ringhunt {
namespace {

// Red goes in the lowest byte, so little-endian memory, as in WebAssembly, holds red, green, blue,
// alpha. {1, 2, 3} becomes 0xFF030201, fully opaque.
constexpr std::uint32_t rgba(const Rgb& colour) {
  return std::uint32_t{colour.red} | std::uint32_t{colour.green} << 8 |
         std::uint32_t{colour.blue} << 16 | 0xFF000000u;
}

// The 16 colours as the page's canvas stores them.
constexpr std::array<std::uint32_t, 16> rgbaPalette() {
  std::array<std::uint32_t, 16> palette{};
  for (std::size_t i = 0; i < palette.size(); ++i) palette[i] = rgba(kPalette[i]);
  return palette;
}

constexpr std::array<std::uint32_t, 16> kPagePalette = rgbaPalette();

}  // namespace

void PagePicture::fit(int stageWidth, int stageHeight) {
  // The emptiness test lets a first call with a 0 x 0 stage through, which would otherwise match
  // the initial members and skip the scaler's setup.
  if (stageWidth == stageWidth_ && stageHeight == stageHeight_ && !picturePixels_.empty()) return;
  stageWidth_ = stageWidth;
  stageHeight_ = stageHeight;
  const PictureLayout layout = layoutPicture(stageWidth, stageHeight);
  scaler_.resize(layout.width, layout.height, kPagePalette, rgba({0, 0, 0}));
  // Sized from the scaler after its resize, because draw() writes rows of exactly that width.
  picturePixels_.assign(
      static_cast<std::size_t>(scaler_.width()) * static_cast<std::size_t>(scaler_.height()), 0);
}

bool PagePicture::draw(const Screen& screen) {
  const std::vector<RowSpan>& changed = scaler_.draw(
      screen, reinterpret_cast<std::uint8_t*>(picturePixels_.data()), scaler_.width() * 4);
  for (int row = 0; row < kScreenHeight; ++row) {
    if (!scaler_.sourceRowChanged(row)) continue;
    const std::size_t offset = static_cast<std::size_t>(row) * kScreenWidth;
    for (std::size_t x = offset; x < offset + kScreenWidth; ++x) {
      // The mask keeps the index within the palette's 16 entries.
      drawnIndices_[x] = screen.pixels[x] & 15;
      screenPixels_[x] = kPagePalette[drawnIndices_[x]];
    }
  }
  // The exact buffer is already up to date here, but shownIndices_ and spans_ still describe the
  // last picture shown, so a screenshot matches what the page displays.
  if (changed.empty()) return false;
  shownIndices_ = drawnIndices_;
  spans_.clear();
  for (const RowSpan& span : changed) {
    spans_.push_back(span.begin);
    spans_.push_back(span.end);
  }
  return true;
}

}  // namespace ringhunt
