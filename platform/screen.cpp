// Pixel operations on the screen buffer: clipping, the drawing colour and lines.
#include "platform/screen.h"

#include <cstdlib>

namespace ringhunt {

void clearPixels(Screen& screen) { screen.pixels.fill(0); }

const Screen& blackScreen() {
  static const Screen kBlack{};
  return kBlack;
}

void drawLine(Screen& screen, std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2,
              std::int16_t colour) {
  // Bresenham in int so that the extremes of int16 cannot overflow the error term.
  int x = x1, y = y1;
  const int dx = std::abs(x2 - x1), dy = -std::abs(y2 - y1);
  const int stepX = x1 < x2 ? 1 : -1, stepY = y1 < y2 ? 1 : -1;
  int error = dx + dy;
  for (;;) {
    setPixel(screen, static_cast<std::int16_t>(x), static_cast<std::int16_t>(y), colour);
    if (x == x2 && y == y2) return;
    const int doubled = 2 * error;
    if (doubled >= dy) {
      error += dy;
      x += stepX;
    }
    if (doubled <= dx) {
      error += dx;
      y += stepY;
    }
  }
}

void drawRing(Screen& screen, std::int16_t x, std::int16_t y, std::int16_t colour) {
  // Neighbours are computed in int: a centre at the int16 extremes must clip, not wrap.
  const auto plot = [&](int px, int py) {
    if (px < 0 || px >= kScreenWidth || py < 0 || py >= kScreenHeight) return;
    setPixel(screen, static_cast<std::int16_t>(px), static_cast<std::int16_t>(py), colour);
  };
  plot(x + 1, y);
  plot(x - 1, y);
  plot(x, y + 1);
  plot(x, y - 1);
}

}  // namespace ringhunt
