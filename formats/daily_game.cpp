// The daily start tick and the days' names, over the C++ calendar.
#include "formats/daily_game.h"

#include <chrono>
#include <cstdio>

#include "formats/script.h"

namespace ringhunt {

namespace {
constexpr std::int64_t kTicksPerDayOfClock = std::int64_t{kLastStartTick} + 1;
// A multiplier that is prime to the ticks of a day, so that no two days in thousands of years
// share an opening; small enough that the page's doubles compute the product exactly.
constexpr std::int64_t kDayStride = 65537;
constexpr std::int64_t kDayOffset = 12345;
constexpr std::int64_t kMillisPerDay = 86400000;
}  // namespace

std::uint32_t dailyStartTick(DayNumber day) {
  const std::int64_t mixed = (day * kDayStride + kDayOffset) % kTicksPerDayOfClock;
  return static_cast<std::uint32_t>(mixed < 0 ? mixed + kTicksPerDayOfClock : mixed);
}

DayNumber dayOfMillis(std::int64_t millis) {
  DayNumber day = millis / kMillisPerDay;
  if (millis % kMillisPerDay < 0) --day;
  return day;
}

std::optional<DayNumber> parseDay(std::string_view text) {
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
  const auto number = [&](std::size_t from, std::size_t count) -> std::optional<int> {
    const auto value = parseDecimal(text.substr(from, count), 9999);
    if (!value) return std::nullopt;
    return static_cast<int>(*value);
  };
  const auto year = number(0, 4), month = number(5, 2), dayOfMonth = number(8, 2);
  if (!year || !month || !dayOfMonth) return std::nullopt;
  const std::chrono::year_month_day date{std::chrono::year{*year},
                                         std::chrono::month{static_cast<unsigned>(*month)},
                                         std::chrono::day{static_cast<unsigned>(*dayOfMonth)}};
  if (!date.ok()) return std::nullopt;
  return std::chrono::sys_days{date}.time_since_epoch().count();
}

std::string dayText(DayNumber day) {
  const std::chrono::year_month_day date{std::chrono::sys_days{std::chrono::days{day}}};
  char text[16];
  std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(date.year()),
                static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()));
  return text;
}

}  // namespace ringhunt
