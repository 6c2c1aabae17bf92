// PNG pictures read back: whole as RGB, or as the screen's colour indices for pictures of
// the screen buffer (the replay tool's --screen and the window's screenshots).
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/screen.h"

namespace ringhunt::testing {

struct RgbPicture {
  int width = 0, height = 0;
  bool colourMapped = false;      // the file stores palette indices
  std::vector<std::uint8_t> rgb;  // three bytes a pixel, row by row from the top

  const std::uint8_t* at(int x, int y) const {
    return &rgb[3 * (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                     static_cast<std::size_t>(x))];
  }
};

// Nothing when the file cannot be read as a PNG.
std::optional<RgbPicture> readPng(const std::string& path);

// The index of the palette colour `rgb` (three bytes), or -1 for a colour outside the palette.
int paletteIndexOf(const std::uint8_t* rgb);

// A 320 x 200 picture in palette colours as the screen buffer; nothing for any other picture.
std::optional<Screen> screenOf(const RgbPicture& picture);

}  // namespace ringhunt::testing
