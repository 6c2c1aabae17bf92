// The 320 x 200 screen buffer of colour indices, its fixed 16-colour palette and the
// drawing operations the game uses. The buffer is at once the picture and the hunters'
// collision map, so every write reads back at once.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>

namespace ringhunt {

inline constexpr int kScreenWidth = 320;
inline constexpr int kScreenHeight = 200;
inline constexpr int kScreenPixels = kScreenWidth * kScreenHeight;

struct Rgb {
  std::uint8_t red, green, blue;
};

// Index 0 black ... 15 white; never changes during a run.
inline constexpr std::array<Rgb, 16> kPalette{{
    {0, 0, 0},
    {0, 0, 170},
    {0, 170, 0},
    {0, 170, 170},
    {170, 0, 0},
    {170, 0, 170},
    {170, 85, 0},
    {170, 170, 170},
    {85, 85, 85},
    {85, 85, 255},
    {85, 255, 85},
    {85, 255, 255},
    {255, 85, 85},
    {255, 85, 255},
    {255, 255, 85},
    {255, 255, 255},
}};

// Row-major, row 0 at the top; each byte a colour index 0 to 15.
struct Screen {
  std::array<std::uint8_t, kScreenPixels> pixels{};
};

// True when 0 <= x <= 319 and 0 <= y <= 199.
constexpr bool onScreen(std::int16_t x, std::int16_t y) {
  return x >= 0 && x < kScreenWidth && y >= 0 && y < kScreenHeight;
}

// A colour argument 0..15 is used unchanged, 16..255 draws as 15. Other values are never
// passed by the game; they are reduced to their low four bits so no write leaves 0..15.
constexpr std::uint8_t drawingColour(std::int16_t colour) {
  if (colour >= 16 && colour <= 255) return 15;
  return static_cast<std::uint8_t>(colour & 15);
}

// All 64,000 pixels to 0. The text cursor is the text module's (see text.h).
void clearPixels(Screen& screen);

// The buffer as it stands before the screen is opened: every pixel 0.
const Screen& blackScreen();

// Writes one pixel if it is on the screen; off-screen writes are skipped silently.
// Inline, with getPixel: the hunter pass and the death sweep call them in their inner loops.
inline void setPixel(Screen& screen, std::int16_t x, std::int16_t y, std::int16_t colour) {
  if (!onScreen(x, y)) return;
  screen.pixels[static_cast<std::size_t>(y) * kScreenWidth + static_cast<std::size_t>(x)] =
      drawingColour(colour);
}

// The colour index 0..15 at (x, y), or -1 when (x, y) is off the screen.
inline std::int16_t getPixel(const Screen& screen, std::int16_t x, std::int16_t y) {
  if (!onScreen(x, y)) return -1;
  return screen.pixels[static_cast<std::size_t>(y) * kScreenWidth + static_cast<std::size_t>(x)];
}

// A straight 8-connected line including both ends, clipped pixel by pixel. A vertical line
// is exactly the pixels (x1, y) for y between y1 and y2.
void drawLine(Screen& screen, std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2,
              std::int16_t colour);

// The four pixels (x+1, y), (x-1, y), (x, y+1), (x, y-1), each clipped; the centre and the
// diagonals are never touched.
void drawRing(Screen& screen, std::int16_t x, std::int16_t y, std::int16_t colour);

}  // namespace ringhunt
