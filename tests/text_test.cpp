// Text cells: the cursor and its column 41, item wrapping, the number format, the scroll of
// rows 1 to 24 and cells that overwrite graphics.
#include "platform/text.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "fixture.h"
#include "formats/trace.h"
#include "platform/font.h"

namespace ringhunt {
namespace {

using testing::LayerFixture;

class Text : public LayerFixture {
 protected:
  void cursorIs(int row, int column) {
    EXPECT_EQ(layer().text.row, row);
    EXPECT_EQ(layer().text.column, column);
  }
  // True when the cell at (row, column) shows `c` in `colour` on black (a space has no ink).
  bool cellShows(int row, int column, char c, int colour) {
    return testing::readCell(testing::pixelsOf(layer().screen), row, column) ==
           testing::ReadCell{c, c == ' ' ? 0 : colour};
  }
};

TEST_F(Text, OpensAtRowOneInWhite) {
  cursorIs(1, 1);
  EXPECT_EQ(layer().text.colour, 15);
  printText(layer(), "Hi");
  EXPECT_TRUE(cellShows(1, 1, 'H', 15));
  EXPECT_TRUE(cellShows(1, 2, 'i', 15));
  cursorIs(1, 3);
}

TEST_F(Text, EndingInColumn40LeavesColumn41AndOneNewline) {
  const std::string forty(40, 'x');
  printLine(layer(), forty);
  cursorIs(2, 1);
  printText(layer(), forty);
  cursorIs(2, 41);
  printNumber(layer(), 7);  // starts on the next row
  cursorIs(3, 4);
  EXPECT_TRUE(cellShows(3, 2, '7', 15));
  printText(layer(), std::string(37, 'y'));
  cursorIs(3, 41);
  printText(layer(), "");  // an empty item does nothing, even at column 41
  cursorIs(3, 41);
}

TEST_F(Text, ItemsThatDoNotFitStartOnTheNextRow) {
  setCursor(layer(), 5, 35);
  printText(layer(), "123456");  // exactly the six columns left
  cursorIs(5, 41);
  setCursor(layer(), 5, 35);
  printText(layer(), "1234567");
  cursorIs(6, 8);
  EXPECT_TRUE(cellShows(6, 1, '1', 15));
  setCursor(layer(), 8, 1);
  printText(layer(), std::string(45, 'z'));  // long items fill whole rows from column 1
  cursorIs(9, 6);
  setCursor(layer(), 10, 3);
  printText(layer(), std::string(45, 'z'));
  cursorIs(12, 6);
  EXPECT_EQ(pixel(8 * 2, 8 * 9), 0);  // row 10 stays empty after the wrap
}

TEST_F(Text, NumberFormat) {
  struct Case {
    std::int16_t value;
    std::string printed;
  };
  for (const Case& c : {Case{0, " 0 "}, Case{96, " 96 "}, Case{-5, "-5 "}, Case{-32768, "-32768 "},
                        Case{32767, " 32767 "}}) {
    clearScreen(layer());
    printNumber(layer(), c.value);
    cursorIs(1, static_cast<int>(c.printed.size()) + 1);
    for (std::size_t i = 0; i < c.printed.size(); ++i) {
      EXPECT_TRUE(cellShows(1, static_cast<int>(i) + 1, c.printed[i], 15)) << c.value;
    }
  }
}

TEST_F(Text, TextNumberTextStandOneSpaceApart) {
  printText(layer(), "You got");
  printNumber(layer(), 3);
  printLine(layer(), "points!");
  EXPECT_TRUE(cellShows(1, 8, ' ', 15));
  EXPECT_TRUE(cellShows(1, 9, '3', 15));
  EXPECT_TRUE(cellShows(1, 11, 'p', 15));
  cursorIs(2, 1);
}

TEST_F(Text, NewlineOnRow24Or25ScrollsRowsOneTo24Only) {
  Screen& screen = layer().screen;
  for (int y = 0; y < kScreenHeight; ++y)
    setPixel(screen, 100, static_cast<std::int16_t>(y), static_cast<std::int16_t>(1 + y % 15));
  setCursor(layer(), 24, 1);
  printLine(layer(), "");
  cursorIs(24, 1);
  for (int y = 0; y < 184; ++y) EXPECT_EQ(pixel(100, y), 1 + (y + 8) % 15) << y;
  for (int y = 184; y < 192; ++y) EXPECT_EQ(pixel(100, y), 0) << y;
  for (int y = 192; y < 200; ++y) EXPECT_EQ(pixel(100, y), 1 + y % 15) << y;

  setCursor(layer(), 25, 1);
  printText(layer(), "A");
  printLine(layer(), "");
  cursorIs(24, 1);
  EXPECT_TRUE(cellShows(25, 1, 'A', 15));  // row 25 never scrolls
}

TEST_F(Text, WrapOnRow24Scrolls) {
  setCursor(layer(), 24, 39);
  printText(layer(), "abc");
  cursorIs(24, 4);
  EXPECT_TRUE(cellShows(24, 1, 'a', 15));
}

TEST_F(Text, CellsReplaceGraphicsWithABlackBackground) {
  layer().screen.pixels.fill(4);
  setTextColour(layer(), 7);
  setCursor(layer(), 6, 9);
  printText(layer(), "ok");
  EXPECT_TRUE(cellShows(6, 9, 'o', 7));
  EXPECT_TRUE(cellShows(6, 10, 'k', 7));
  EXPECT_EQ(pixel(8 * 10, 8 * 5), 4);  // the cell after stays
}

TEST_F(Text, ClearScreenHomesTheCursorAndKeepsTheColour) {
  setTextColour(layer(), 12);
  setCursor(layer(), 20, 20);
  printText(layer(), "x");
  clearScreen(layer());
  cursorIs(1, 1);
  EXPECT_EQ(layer().text.colour, 12);
  EXPECT_EQ(litPixels(), 0);
}

TEST(Font, NinetyFiveDistinctGlyphsAndOnlyTheSpaceBlank) {
  static_assert(kLastGlyph - kFirstGlyph + 1 == 95);
  std::set<Glyph> distinct;
  for (int c = kFirstGlyph; c <= kLastGlyph; ++c) {
    const Glyph& glyph = glyphFor(static_cast<unsigned char>(c));
    EXPECT_EQ(glyph == Glyph{}, c == ' ') << c;
    distinct.insert(glyph);
  }
  EXPECT_EQ(distinct.size(), 95u);
  EXPECT_EQ(glyphFor(127), Glyph{});
  EXPECT_EQ(glyphFor(31), Glyph{});
}

// The drawing itself is pinned: every glyph printed once, the screen's checksum kept here. A
// glyph redrawn on purpose changes this figure, and the golden screens that show it, with it.
TEST_F(Text, EveryGlyphPrintedMatchesTheKeptDrawing) {
  std::string all;
  for (int c = kFirstGlyph; c <= kLastGlyph; ++c) all += static_cast<char>(c);
  printText(layer(), all);
  EXPECT_EQ(textAt(3, 1, 15), all.substr(80));
  EXPECT_EQ(screenCrc(layer().screen), 0x69821e76u);
}

}  // namespace
}  // namespace ringhunt
