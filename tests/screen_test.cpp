// The screen buffer: clipping at every edge, off-screen reads, drawing colours and lines.
#include "platform/screen.h"

#include <gtest/gtest.h>

#include <ostream>
#include <set>
#include <utility>

namespace ringhunt {
namespace {

using Points = std::set<std::pair<int, int>>;

// Walks the buffer by row and column and keeps the place of each pixel that is not 0. Colour 0
// counts as unlit and the colour itself is dropped, so a test that uses this has to draw in
// another colour.
Points litPoints(const Screen& screen) {
  Points lit;
  for (int y = 0; y < kScreenHeight; ++y) {
    for (int x = 0; x < kScreenWidth; ++x) {
      if (screen.pixels[static_cast<std::size_t>(y * kScreenWidth + x)] != 0) lit.insert({x, y});
    }
  }
  return lit;
}

TEST(Screen, ReadsOffTheScreenGiveMinusOne) {
  Screen screen;
  setPixel(screen, 319, 199, 9);
  EXPECT_EQ(getPixel(screen, 319, 199), 9);
  // One step past each edge, then the ends of the int16 range, where a pixel index worked out
  // before the bounds check would be far outside the buffer.
  for (auto [x, y] : {std::pair{-1, 0}, {320, 0}, {0, -1}, {0, 200}, {-32768, 32767}}) {
    EXPECT_EQ(getPixel(screen, static_cast<std::int16_t>(x), static_cast<std::int16_t>(y)), -1)
        << x << "," << y;
  }
}

TEST(Screen, WritesOffTheScreenChangeNothing) {
  Screen screen;
  // Each coordinate has to be checked by itself. By index alone, (320, 10) is 10 * 320 + 320 =
  // 3520, which is (0, 11), and (-3, 10) is 3197, which is (317, 9).
  setPixel(screen, -3, 10, 5);
  setPixel(screen, 320, 10, 5);
  setPixel(screen, 10, 200, 5);
  setPixel(screen, 10, -1, 5);
  EXPECT_TRUE(litPoints(screen).empty());
}

struct RingCase {
  int x, y;
  Points lit;
};

// GoogleTest finds this by argument lookup, so it must stay in RingCase's namespace. It makes a
// failing case show its centre.
void PrintTo(const RingCase& c, std::ostream* os) { *os << "centre " << c.x << "," << c.y; }

class RingClipping : public ::testing::TestWithParam<RingCase> {};

TEST_P(RingClipping, LightsOnlyTheVisibleDots) {
  Screen screen;
  const RingCase& c = GetParam();
  drawRing(screen, static_cast<std::int16_t>(c.x), static_cast<std::int16_t>(c.y), 3);
  EXPECT_EQ(litPoints(screen), c.lit);
}

// The centre moves out over an edge one step at a time. At y = 199 the lower dot is lost and three
// remain, at 200 only the upper dot at 199 is left, and at 201 nothing is. A centre off the screen
// can therefore still light a pixel.
INSTANTIATE_TEST_SUITE_P(
    AtEveryEdge, RingClipping,
    ::testing::Values(RingCase{50, 100, {{49, 100}, {51, 100}, {50, 99}, {50, 101}}},
                      RingCase{50, 199, {{49, 199}, {51, 199}, {50, 198}}},
                      RingCase{50, 200, {{50, 199}}}, RingCase{50, 201, {}}, RingCase{50, 215, {}},
                      RingCase{0, 100, {{1, 100}, {0, 99}, {0, 101}}},
                      RingCase{-1, 100, {{0, 100}}}, RingCase{-2, 100, {}},
                      RingCase{319, 100, {{318, 100}, {319, 99}, {319, 101}}},
                      RingCase{320, 100, {{319, 100}}},
                      RingCase{50, 0, {{49, 0}, {51, 0}, {50, 1}}}, RingCase{50, -1, {{50, 0}}},
                      RingCase{32767, 32767, {}}, RingCase{-32768, -32768, {}}));

TEST(Screen, RingNeverTouchesCentreOrDiagonals) {
  Screen screen;
  // The background is 7 and the ring is drawn in 0, so a pixel that was left alone differs from
  // one that was drawn. The last check shows that the ring was drawn at all.
  screen.pixels.fill(7);
  drawRing(screen, 100, 100, 0);
  for (auto [dx, dy] : {std::pair{0, 0}, {1, 1}, {-1, -1}, {1, -1}, {-1, 1}}) {
    EXPECT_EQ(
        getPixel(screen, static_cast<std::int16_t>(100 + dx), static_cast<std::int16_t>(100 + dy)),
        7);
  }
  EXPECT_EQ(getPixel(screen, 101, 100), 0);
}

TEST(Screen, ColoursAbove15DrawAs15) {
  Screen screen;
  // 16 is the value that tells a limit from a mask: cut to four bits it would become 0, while 255
  // would give 15 either way.
  drawRing(screen, 10, 10, 16);
  drawLine(screen, 2, 2, 2, 186, 16);
  setPixel(screen, 300, 5, 255);
  setPixel(screen, 301, 5, 15);
  setPixel(screen, 302, 5, 14);
  EXPECT_EQ(getPixel(screen, 11, 10), 15);
  EXPECT_EQ(getPixel(screen, 2, 186), 15);
  EXPECT_EQ(getPixel(screen, 300, 5), 15);
  EXPECT_EQ(getPixel(screen, 301, 5), 15);
  EXPECT_EQ(getPixel(screen, 302, 5), 14);
}

TEST(Screen, VerticalLinesIncludeBothEnds) {
  Screen screen;
  drawLine(screen, 2, 2, 2, 2, 4);
  EXPECT_EQ(litPoints(screen), (Points{{2, 2}}));
  drawLine(screen, 2, 194, 2, 2, 4);  // ends given in either order
  const Points lit = litPoints(screen);
  // Rows 2 to 194 with both ends make 194 - 2 + 1 = 193. The dot from the first line is one of
  // them and adds nothing.
  EXPECT_EQ(lit.size(), 193u);
  EXPECT_TRUE(lit.contains({2, 2}) && lit.contains({2, 194}));
}

TEST(Screen, LinesClipPixelByPixel) {
  Screen screen;
  // The line covers 221 rows, of which 0 to 199 are on the screen. Both its ends are outside, so a
  // line must not be dropped because of where its ends lie.
  drawLine(screen, 5, -10, 5, 210, 1);
  EXPECT_EQ(litPoints(screen).size(), 200u);
  Screen diagonal;
  drawLine(diagonal, -5, -5, 4, 4, 1);
  EXPECT_EQ(litPoints(diagonal), (Points{{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}}));
}

TEST(Screen, ClearingBlanksEveryPixelIncludingTheLastTextRow) {
  Screen screen;
  screen.pixels.fill(9);
  clearPixels(screen);
  EXPECT_TRUE(litPoints(screen).empty());
}

}  // namespace
}  // namespace ringhunt
