// The picture as the page shows it: the exact 320 x 200 buffer in the page's colours, and
// the picture scaled to the stage's device pixels as the window scales it, with the rows of
// each that changed. The game's host and the page's viewer draw through it, so a recording
// watched looks exactly as the game played.
#pragma once
#include <cstdint>
#include <vector>

#include "formats/png_parts.h"
#include "hosts/realtime/picture.h"
#include "platform/screen.h"

namespace ringhunt {

// The page's screenshots, as the window's Print Screen writes them: 1600 x 1200, each pixel
// a 5 x 6 block.
inline constexpr PixelBlock kPageScreenshotBlock{5, 6};

class PagePicture {
 public:
  // The stage's size in device pixels; a new one makes the next draw a whole one.
  void fit(int stageWidth, int stageHeight);
  // The next draw redraws everything.
  void invalidate() { scaler_.invalidate(); }
  // Draws `screen`; false when the picture did not change. The exact buffer takes every
  // row the scaler took anew, also those a very small picture does not sample.
  bool draw(const Screen& screen);

  const std::uint32_t* screenPixels() const { return screenPixels_.data(); }
  const std::uint32_t* picturePixels() const { return picturePixels_.data(); }
  int width() const { return scaler_.width(); }
  int height() const { return scaler_.height(); }
  // The picture rows the last draw wrote, as begin and end pairs.
  const std::vector<int>& spans() const { return spans_; }
  // The colour indices of the picture last shown, which a screenshot holds.
  const std::vector<std::uint8_t>& shownIndices() const { return shownIndices_; }

 private:
  int stageWidth_ = 0, stageHeight_ = 0;
  PictureScaler scaler_;
  std::vector<std::uint32_t> screenPixels_ = std::vector<std::uint32_t>(kScreenPixels);
  std::vector<std::uint8_t> drawnIndices_ = std::vector<std::uint8_t>(kScreenPixels);
  std::vector<std::uint8_t> shownIndices_ = std::vector<std::uint8_t>(kScreenPixels);
  std::vector<std::uint32_t> picturePixels_;
  std::vector<int> spans_;
};

}  // namespace ringhunt
