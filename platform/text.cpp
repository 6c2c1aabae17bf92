// Printing items into the character cells, and the scroll of the text region.
#include "platform/text.h"

#include <cstring>

#include "platform/font.h"
#include "platform/layer.h"

namespace ringhunt {
namespace {

// Draws text straight into the screen's pixels, one item at a time. The printing calls pass an
// item to printItem(), which decides on a wrap before putCharacter() draws its characters; both
// change rows through newline(), where the scrolling happens. The layer's cursor carries position
// and colour from one call to the next.
constexpr int kCellSize = 8;
constexpr int kScrollRows = 24;

void putCharacter(Screen& screen, TextCursor& cursor, char character) {
  // Column 41 wraps only when another character arrives, so text that ends in column 40 does not
  // scroll by itself.
  if (cursor.column == kTextColumns + 1) newline(screen, cursor);
  const Glyph& glyph = glyphFor(static_cast<unsigned char>(character));
  const auto ink = static_cast<std::uint8_t>(cursor.colour);
  const int left = kCellSize * (cursor.column - 1);
  const int top = kCellSize * (cursor.row - 1);
  for (int dy = 0; dy < kCellSize; ++dy) {
    std::uint8_t* row = &screen.pixels[static_cast<std::size_t>((top + dy) * kScreenWidth + left)];
    const std::uint8_t bits = glyph[static_cast<std::size_t>(dy)];
    // Bit 7 is the leftmost pixel. Clear bits write 0, so whatever the cell held is replaced.
    for (int dx = 0; dx < kCellSize; ++dx) row[dx] = (bits & (0x80 >> dx)) ? ink : 0;
  }
  ++cursor.column;
}

void printItem(Screen& screen, TextCursor& cursor, std::string_view item) {
  const auto length = static_cast<long>(item.size());
  // At column 36 there are 41 - 36 = 5 cells left: five characters stay, six move down.
  if (cursor.column != 1 && length > kTextColumns + 1 - cursor.column) newline(screen, cursor);
  for (char c : item) putCharacter(screen, cursor, c);
}

}  // namespace

void newline(Screen& screen, TextCursor& cursor) {
  cursor.column = 1;
  if (cursor.row < kScrollRows) {
    ++cursor.row;
    return;
  }
  constexpr std::size_t kRowBytes = kCellSize * kScreenWidth;
  // The ranges overlap, hence memmove: 23 text rows of 2560 bytes move up by one.
  std::memmove(screen.pixels.data(), screen.pixels.data() + kRowBytes,
               (kScrollRows - 1) * kRowBytes);
  std::memset(screen.pixels.data() + (kScrollRows - 1) * kRowBytes, 0, kRowBytes);
  cursor.row = kScrollRows;
}

void setCursor(Layer& layer, std::int16_t row, std::int16_t column, CallSite where) {
  if (row < 1 || row > kTextRows || column < 1 || column > kTextColumns) {
    fatalError(layer, "Illegal function call", where);
  }
  layer.text.row = row;
  layer.text.column = column;
}

void setTextColour(Layer& layer, std::int16_t colour, CallSite where) {
  if (colour < 0 || colour > 15) fatalError(layer, "Illegal function call", where);
  layer.text.colour = colour;
}

void printText(Layer& layer, std::string_view text) { printItem(layer.screen, layer.text, text); }

void printLine(Layer& layer, std::string_view text) {
  printItem(layer.screen, layer.text, text);
  newline(layer.screen, layer.text);
}

void printNumber(Layer& layer, std::int16_t value) {
  char digits[8];
  // Widened to int first, so -32768 can be negated.
  int magnitude = value < 0 ? -static_cast<int>(value) : value;
  int n = 0;
  do {
    digits[n++] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude > 0);
  char item[8];
  int length = 0;
  item[length++] = value < 0 ? '-' : ' ';
  while (n > 0) item[length++] = digits[--n];
  item[length++] = ' ';
  printItem(layer.screen, layer.text, {item, static_cast<std::size_t>(length)});
}

}  // namespace ringhunt
