// The picture's place in the window, its sampling, and the scaler's drawing: exact pixels at
// whole multiples, edges blended over at most one row, and nothing drawn twice.
#include "hosts/realtime/picture.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace ringhunt {
namespace {

// Checks the path from window size to drawn pixels, first the arithmetic and then the drawing.
// layoutPicture places the picture and picks whole factors, sampleAxis assigns each window row one
// or two buffer rows with a weight, and mixPixels blends two pixels by such a weight. The
// ScalerTest cases then draw a Screen through PictureScaler into a pixel array of their own. There
// resize() has to come before draw(), since it makes the array that draw() writes into.
TEST(PictureLayout, CentredFourByThreeWithWholeFactorsAtLeastItsSize) {
  struct Case {
    int width, height;
    PictureLayout expected;
  };
  // The expected values are x, y, width, height, factorX and factorY. A factor is the picture's
  // size over the buffer's, rounded up: 1440 / 320 is 4.5 and gives 5, 1080 / 200 is 5.4 and gives
  // 6. In a 100 by 50 window the width is 50 * 4 / 3, rounded to 67, and x is 33 / 2, rounded down
  // to 16. Sizes below 1 count as 1.
  const Case cases[] = {
      {1600, 1200, {0, 0, 1600, 1200, 5, 6}},
      {3200, 2400, {0, 0, 3200, 2400, 10, 12}},
      {960, 720, {0, 0, 960, 720, 3, 4}},
      {320, 240, {0, 0, 320, 240, 1, 2}},
      {1920, 1080, {240, 0, 1440, 1080, 5, 6}},  // bars left and right
      {800, 1200, {0, 300, 800, 600, 3, 3}},     // bars above and below
      {961, 720, {0, 0, 960, 720, 3, 4}},        // the odd column stays black on the right
      {100, 50, {16, 0, 67, 50, 1, 1}},          // smaller than the buffer
      {1, 1, {0, 0, 1, 1, 1, 1}},
      {0, -5, {0, 0, 1, 1, 1, 1}},
  };
  for (const Case& c : cases) {
    const PictureLayout got = layoutPicture(c.width, c.height);
    const PictureLayout& want = c.expected;
    EXPECT_EQ(got.x, want.x) << c.width << "x" << c.height;
    EXPECT_EQ(got.y, want.y) << c.width << "x" << c.height;
    EXPECT_EQ(got.width, want.width) << c.width << "x" << c.height;
    EXPECT_EQ(got.height, want.height) << c.width << "x" << c.height;
    EXPECT_EQ(got.factorX, want.factorX) << c.width << "x" << c.height;
    EXPECT_EQ(got.factorY, want.factorY) << c.width << "x" << c.height;
  }
}

TEST(SampleAxis, WholeMultiplesAreExact) {
  for (const int factor : {1, 2, 5, 6, 12}) {
    // The length equals the enlarged axis, so nothing is left to blend: with factor 5, rows 0 to 4
    // all take buffer row 0.
    const auto samples = sampleAxis(200, factor, 200 * factor);
    for (std::size_t i = 0; i < samples.size(); ++i) {
      ASSERT_EQ(samples[i].weight, 0) << factor << " " << i;
      ASSERT_EQ(samples[i].first, i / static_cast<std::size_t>(factor)) << factor << " " << i;
    }
  }
}

TEST(SampleAxis, EachEdgeBlendsOverAtMostOneRowAndRowsStayInOrder) {
  for (int length = 200; length <= 2400; length += 7) {
    // Rounds up as the layout does: a length of 207 gives factor 2.
    const int factor = (length + 199) / 200;
    const auto samples = sampleAxis(200, factor, length);
    // Counts blended rows by the lower buffer row of the edge; slot 0 stays empty, as no edge lies
    // above row 0.
    std::vector<int> blendsAtEdge(200, 0);
    int previous = 0;
    for (const AxisSample& s : samples) {
      ASSERT_LT(s.second, 200);
      ASSERT_GE(s.first, previous) << length;
      previous = s.first;
      if (s.weight == 0) {
        ASSERT_EQ(s.first, s.second);
        continue;
      }
      ASSERT_EQ(s.second, s.first + 1) << length;
      ASSERT_LT(s.weight, 256);
      ++blendsAtEdge[s.second];
    }
    for (const int blends : blendsAtEdge) ASSERT_LE(blends, 1) << length;
    EXPECT_EQ(samples.front().first, 0);
    EXPECT_EQ(samples.back().second, 199);
  }
}

// The weight is the second pixel's share in 256ths. At 128 each byte is 255 * 128 / 256, or 127.5,
// which rounds down to 0x7F with nothing carried into the byte beside it.
TEST(MixPixels, MixesEachByteOnItsOwn) {
  EXPECT_EQ(mixPixels(0x11223344u, 0xAABBCCDDu, 0), 0x11223344u);
  EXPECT_EQ(mixPixels(0x11223344u, 0xAABBCCDDu, 256), 0xAABBCCDDu);
  EXPECT_EQ(mixPixels(0xFF00FF00u, 0x00FF00FFu, 128), 0x7F7F7F7Fu);
}

class ScalerTest : public ::testing::Test {
 protected:
  // Colour i as the pixel 0x00iiiiii, black 0.
  static std::array<std::uint32_t, 16> greyPalette() {
    std::array<std::uint32_t, 16> palette{};
    // Colour 12 becomes 12 * 17 = 204, the pixel 0x00CCCCCC, so the sixteen colours stay distinct.
    for (std::uint32_t i = 0; i < 16; ++i) palette[i] = (i * 16 + i) * 0x010101u;
    return palette;
  }
  void resize(int width, int height) {
    // The fill value is no palette colour and not black, so a pixel the scaler leaves unwritten
    // cannot pass for a drawn one.
    pixels_.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0xDEADBEEFu);
    width_ = width;
    scaler_.resize(width, height, greyPalette(), 0);
  }
  const std::vector<RowSpan>& draw() {
    // The row length is given in bytes, four to a pixel, with no padding between rows.
    return scaler_.draw(screen_, reinterpret_cast<std::uint8_t*>(pixels_.data()), width_ * 4);
  }
  std::uint32_t at(int x, int y) const {
    return pixels_[static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) +
                   static_cast<std::size_t>(x)];
  }
  static std::uint32_t colour(int index) { return greyPalette()[static_cast<std::size_t>(index)]; }
  void put(int x, int y, int index) {
    screen_.pixels[static_cast<std::size_t>(y * kScreenWidth + x)] =
        static_cast<std::uint8_t>(index);
  }
  int buffer(int x, int y) const {
    return screen_.pixels[static_cast<std::size_t>(y * kScreenWidth + x)];
  }

  Screen screen_;
  PictureScaler scaler_;
  std::vector<std::uint32_t> pixels_;
  int width_ = 0;
};

TEST_F(ScalerTest, AtSixteenHundredByTwelveHundredEveryPixelIsExact) {
  for (int y = 0; y < kScreenHeight; ++y) {
    // Neighbours differ by 7 across and 3 down, modulo 16, so sampling one pixel off shows at
    // once.
    for (int x = 0; x < kScreenWidth; ++x) put(x, y, (x * 7 + y * 3) % 16);
  }
  resize(1600, 1200);
  draw();
  for (int y = 0; y < 1200; ++y) {
    for (int x = 0; x < 1600; ++x) {
      ASSERT_EQ(at(x, y), colour(buffer(x / 5, y / 6))) << x << "," << y;
    }
  }
}

TEST_F(ScalerTest, AnEdgeBlendsOverOneRowAtMostAndTheBorderIsBlack) {
  // Alternate bands of white and black, 1 to 4 rows tall, over the whole width.
  int y = 0;
  for (int band = 0; y < kScreenHeight; ++band) {
    for (int row = 0; row < 1 + band % 4 && y < kScreenHeight; ++row, ++y) {
      for (int x = 0; x < kScreenWidth; ++x) put(x, y, band % 2 == 0 ? 15 : 0);
    }
  }
  // 700 * 4 / 3 rounds to 933, which leaves 67 columns: 33 on the left and 34 on the right, where
  // the border starts at 966.
  resize(1000, 700);  // picture 933 x 700 at x = 33
  draw();
  const PictureLayout& picture = scaler_.layout();
  ASSERT_EQ(picture.x, 33);
  for (int row = 0; row < 700; ++row) {
    ASSERT_EQ(at(0, row), 0u);
    ASSERT_EQ(at(32, row), 0u);
    ASSERT_EQ(at(33 + 933, row), 0u);
  }
  // Down one column: between two runs of pure colour at most one mixed row.
  int mixedRun = 0;
  for (int row = 0; row < 700; ++row) {
    const std::uint32_t p = at(500, row);
    const bool pure = p == colour(0) || p == colour(15);
    // Any pure row resets the run, so the check fails on two mixed rows in succession, not on the
    // total.
    mixedRun = pure ? 0 : mixedRun + 1;
    ASSERT_LE(mixedRun, 1) << row;
  }
}

TEST_F(ScalerTest, DrawsOnlyTheRowsThatChanged) {
  resize(960, 720);
  ASSERT_EQ(draw().size(), 1u);  // the first draw is whole
  EXPECT_TRUE(draw().empty());
  put(100, 50, 12);
  const std::vector<RowSpan> spans = draw();
  ASSERT_EQ(spans.size(), 1u);
  // Buffer row 50 covers window rows 180 to 183, and may blend into the rows beside.
  EXPECT_LE(spans[0].begin, 180);
  EXPECT_GE(spans[0].end, 184);
  // Four rows for the changed pixel and one on each side for blending make 6.
  EXPECT_LE(spans[0].end - spans[0].begin, 6);
  // Window column 300 is buffer column 100 at three window pixels to one.
  EXPECT_EQ(at(300, 181), colour(12));
  EXPECT_TRUE(draw().empty());
  // After invalidate() the next draw is whole again although the screen is unchanged, and the one
  // after it is empty.
  scaler_.invalidate();
  ASSERT_EQ(draw().size(), 1u);
  EXPECT_EQ(draw().size(), 0u);
}

}  // namespace
}  // namespace ringhunt
