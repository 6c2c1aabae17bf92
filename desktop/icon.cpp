// The icon's one drawing. Letters name palette colours: W the white ring of full health,
// the hunters in light colours, the score bar in light green.
#include "desktop/icon.h"

#include <array>
#include <cstdio>
#include <string_view>

#include "platform/screen.h"

namespace ringhunt {
namespace {

constexpr std::array<std::string_view, kIconCells> kDrawing{{
    "................",
    ".g..............",
    ".g.........y....",
    ".g..............",
    ".g....c.........",
    ".g..........m...",
    "........W.......",
    ".......W.W..r...",
    "...g....W.......",
    "..........y.....",
    ".....m..........",
    "............c...",
    "...r............",
    "........g.......",
    ".............y..",
    "................",
}};

constexpr std::uint8_t colourOf(char letter) {
  switch (letter) {
    case 'W':
      return 15;
    case 'y':
      return 14;
    case 'm':
      return 13;
    case 'r':
      return 12;
    case 'c':
      return 11;
    case 'g':
      return 10;
    default:
      return 0;
  }
}

}  // namespace

std::uint8_t iconCell(int x, int y) {
  return colourOf(kDrawing[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)]);
}

std::vector<std::uint8_t> iconPixels(int size) {
  const int cell = size / kIconCells;
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(size) * static_cast<std::size_t>(size));
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      pixels[static_cast<std::size_t>(y * size + x)] = iconCell(x / cell, y / cell);
    }
  }
  return pixels;
}

std::string iconSvg() {
  std::string svg =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<!-- SPDX-License-Identifier: MIT -->\n"
      "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"256\" height=\"256\" "
      "viewBox=\"0 0 16 16\" shape-rendering=\"crispEdges\">\n"
      "  <rect width=\"16\" height=\"16\" fill=\"#000000\"/>\n";
  for (int y = 0; y < kIconCells; ++y) {
    for (int x = 0; x < kIconCells; ++x) {
      const std::uint8_t colour = iconCell(x, y);
      if (colour == 0) continue;
      const Rgb& rgb = kPalette[colour];
      char line[96];
      std::snprintf(line, sizeof line,
                    "  <rect x=\"%d\" y=\"%d\" width=\"1\" height=\"1\" fill=\"#%02x%02x%02x\"/>\n",
                    x, y, rgb.red, rgb.green, rgb.blue);
      svg += line;
    }
  }
  svg += "</svg>\n";
  return svg;
}

}  // namespace ringhunt
