// The daily game: each UTC day has one start tick, the same for the window, the page and the
// board, so that every player of that day faces the same opening. The page computes the same
// figure in page_board.js; the two must agree (a test compares them).
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ringhunt {

// Days since 1970-01-01 (UTC), which may be negative.
using DayNumber = std::int64_t;

// The start tick of `day`'s game, 0 to 1573039.
std::uint32_t dailyStartTick(DayNumber day);

// The UTC day of a moment given in milliseconds since 1970-01-01.
DayNumber dayOfMillis(std::int64_t millis);

// "YYYY-MM-DD" for the years 0000 to 9999; anything else (another form, a date that does not
// exist) is nothing.
std::optional<DayNumber> parseDay(std::string_view text);
std::string dayText(DayNumber day);

}  // namespace ringhunt
