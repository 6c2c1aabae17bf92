// ringhunt_window_probe SHOT.png colours ROW | ring | size | off-palette
// Reads a screenshot of the window back into the buffer's colour indices, sampling each
// buffer pixel at its centre in the picture's layout, and reports on them:
//   colours ROW  the colour indices found in text row ROW (1 to 25), ascending
//   ring         "X Y" for each place where four lit pixels of one colour stand around a
//                centre like the ring, one per line
//   size         the screenshot's width and height
//   off-palette  how many of the screenshot's pixels (all of them) are no palette colour
// Exit status 2 on a bad command line or an unreadable file.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "hosts/realtime/picture.h"
#include "platform/screen.h"
#include "support/screen_png.h"
#include "support/text_reading.h"

namespace {

using ringhunt::kScreenHeight;
using ringhunt::kScreenWidth;
using ringhunt::testing::RgbPicture;

// Colour indices 0..15, or -1 where the window shows no palette colour (a blended edge).
std::vector<int> sampleBuffer(const RgbPicture& shot) {
  const ringhunt::PictureLayout picture = ringhunt::layoutPicture(shot.width, shot.height);
  std::vector<int> buffer(ringhunt::kScreenPixels, -1);
  for (int y = 0; y < kScreenHeight; ++y) {
    const int wy = picture.y + (2 * y + 1) * picture.height / (2 * kScreenHeight);
    for (int x = 0; x < kScreenWidth; ++x) {
      const int wx = picture.x + (2 * x + 1) * picture.width / (2 * kScreenWidth);
      buffer[static_cast<std::size_t>(y * kScreenWidth + x)] =
          ringhunt::testing::paletteIndexOf(shot.at(wx, wy));
    }
  }
  return buffer;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr,
                 "usage: ringhunt_window_probe SHOT.png colours ROW | ring | size | off-palette\n");
    return 2;
  }
  const auto shot = ringhunt::testing::readPng(argv[1]);
  if (!shot) {
    std::fprintf(stderr, "ringhunt_window_probe: cannot read %s\n", argv[1]);
    return 2;
  }
  const std::string command = argv[2];
  if (command == "size") {
    std::printf("%d %d\n", shot->width, shot->height);
    return 0;
  }
  if (command == "off-palette") {
    long off = 0;
    for (int y = 0; y < shot->height; ++y) {
      for (int x = 0; x < shot->width; ++x)
        off += ringhunt::testing::paletteIndexOf(shot->at(x, y)) < 0;
    }
    std::printf("%ld\n", off);
    return 0;
  }
  const std::vector<int> buffer = sampleBuffer(*shot);
  const auto at = [&](int x, int y) {
    if (x < 0 || x >= kScreenWidth || y < 0 || y >= kScreenHeight) return -2;
    return buffer[static_cast<std::size_t>(y * kScreenWidth + x)];
  };
  if (command == "colours" && argc == 4) {
    const int row = std::atoi(argv[3]);
    if (row < 1 || row > 25) return 2;
    for (const int c : ringhunt::testing::coloursInRow(at, row)) std::printf("%d ", c);
    std::printf("\n");
    return 0;
  }
  if (command == "ring") {
    for (int y = 0; y < kScreenHeight; ++y) {
      for (int x = 0; x < kScreenWidth; ++x) {
        const int c = at(x + 1, y);
        if (c <= 0 || at(x - 1, y) != c || at(x, y - 1) != c || at(x, y + 1) != c) continue;
        // Nothing more is asked of the centre and the diagonals: the hunters crowd round the
        // ring, in any colour, and one that reached the centre sits on it.
        std::printf("%d %d\n", x, y);
      }
    }
    return 0;
  }
  std::fprintf(stderr, "ringhunt_window_probe: unknown command '%s'\n", command.c_str());
  return 2;
}
