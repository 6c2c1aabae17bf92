// Text in 40 x 25 cells of 8 x 8 pixels over the screen's own pixels: the cursor (column 41
// marks "after the last column"), the text colour, item wrapping and the scroll of rows
// 1 to 24 that leaves row 25 alone.
#pragma once
#include <cstdint>
#include <string_view>

#include "platform/call_site.h"

namespace ringhunt {

struct Layer;
struct Screen;

inline constexpr int kTextRows = 25;
inline constexpr int kTextColumns = 40;

struct TextCursor {
  std::int16_t row = 1;      // 1..25
  std::int16_t column = 1;   // 1..41
  std::int16_t colour = 15;  // 0..15, used unchanged as the glyphs' pixel value
};

// Row 1..25 and column 1..40, else the fatal error "Illegal function call".
void setCursor(Layer& layer, std::int16_t row, std::int16_t column,
               CallSite where = CallSite::here());
// Colour 0..15, else the fatal error "Illegal function call".
void setTextColour(Layer& layer, std::int16_t colour, CallSite where = CallSite::here());

// Each prints one item: an item that does not fit in what is left of the row starts on the
// next row, unless the cursor is at column 1. Texts hold the characters 32 to 126.
void printText(Layer& layer, std::string_view text);
void printLine(Layer& layer, std::string_view text);  // the item, then a newline
// A sign (space or '-'), the digits, one space: 0 prints " 0 ", -5 prints "-5 ".
void printNumber(Layer& layer, std::int16_t value);

// Column to 1; on row 24 or 25 scrolls rows 1..24 up one text row and stays on row 24.
void newline(Screen& screen, TextCursor& cursor);

}  // namespace ringhunt
