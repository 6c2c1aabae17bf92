// Reading through libpng's simplified interface, which converts every PNG kind to RGB.
#include "support/screen_png.h"

#include <png.h>

namespace ringhunt::testing {

std::optional<RgbPicture> readPng(const std::string& path) {
  png_image image{};
  // libpng expects a zeroed structure with its version set before the read begins.
  image.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_file(&image, path.c_str()) == 0) return std::nullopt;
  RgbPicture picture;
  picture.width = static_cast<int>(image.width);
  picture.height = static_cast<int>(image.height);
  // This has to be taken before the next line replaces the file's own format with the one wanted
  // for the output.
  picture.colourMapped = (image.format & PNG_FORMAT_FLAG_COLORMAP) != 0;
  image.format = PNG_FORMAT_RGB;
  // The size follows from the format just set: 320 x 200 in RGB takes 192000 bytes. The row stride
  // of 0 passed below means rows packed without gaps, as the picture's at() expects.
  picture.rgb.resize(PNG_IMAGE_SIZE(image));
  if (png_image_finish_read(&image, nullptr, picture.rgb.data(), 0, nullptr) == 0) {
    png_image_free(&image);
    return std::nullopt;
  }
  return picture;
}

int paletteIndexOf(const std::uint8_t* rgb) {
  for (std::size_t i = 0; i < kPalette.size(); ++i) {
    if (kPalette[i].red == rgb[0] && kPalette[i].green == rgb[1] && kPalette[i].blue == rgb[2]) {
      return static_cast<int>(i);
    }
  }
  return -1;
}

std::optional<Screen> screenOf(const RgbPicture& picture) {
  if (picture.width != kScreenWidth || picture.height != kScreenHeight) return std::nullopt;
  Screen screen;
  for (int y = 0; y < kScreenHeight; ++y) {
    for (int x = 0; x < kScreenWidth; ++x) {
      const int index = paletteIndexOf(picture.at(x, y));
      // One colour outside the palette rejects the whole picture; stored as a byte, the -1 would
      // turn into 255.
      if (index < 0) return std::nullopt;
      screen.pixels[static_cast<std::size_t>(y * kScreenWidth + x)] =
          static_cast<std::uint8_t>(index);
    }
  }
  return screen;
}

}  // namespace ringhunt::testing
