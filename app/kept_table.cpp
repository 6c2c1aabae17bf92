// The kept games' table from summaries: its order, the keep rule, and the texts of a length
// and of a kept file's name.
#include "app/kept_table.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <functional>
#include <tuple>

#include "formats/script.h"

namespace ringhunt {
namespace {

// Turns summarised recordings into a ranked table of games and picks the files to remove, and
// makes the texts of lengths and file names. tableRows flattens the files' games into rows and
// ranks them; keepRuleRemoves takes those rows best first and made from the same files, since a
// row refers to its file by index. Both leave their ordering to sortIndices. keptFileName and
// keptFileStart are two directions of one name format and have to change together.
constexpr std::string_view kKeptSuffix = ".script";

}  // namespace

// Multiplying before dividing keeps the fraction to the end, where it is cut off, not rounded:
// 1092 ticks last 59.98 s and give 59, 1093 give 60. The product fits 64 bits for counts below
// 2^48.
std::int64_t tickSeconds(std::uint64_t ticks) {
  return static_cast<std::int64_t>(ticks * 65536 / 1193182);
}

std::string gameLength(std::uint64_t ticks) {
  const std::int64_t seconds = tickSeconds(ticks);
  std::array<char, 32> text{};
  if (seconds >= 3600) {
    std::snprintf(text.data(), text.size(), "%lld:%02lld:%02lld",
                  static_cast<long long>(seconds / 3600), static_cast<long long>(seconds / 60 % 60),
                  static_cast<long long>(seconds % 60));
  } else {
    std::snprintf(text.data(), text.size(), "%lld:%02lld", static_cast<long long>(seconds / 60),
                  static_cast<long long>(seconds % 60));
  }
  return text.data();
}

std::string keptFileName(std::chrono::sys_seconds start, int attempt) {
  // Rounding down to midnight leaves the time of day as the remainder, which is never negative,
  // even for a start before 1970.
  const std::chrono::sys_days day = std::chrono::floor<std::chrono::days>(start);
  const std::chrono::year_month_day date(day);
  const std::chrono::hh_mm_ss time(start - day);
  std::array<char, 40> name{};
  std::snprintf(name.data(), name.size(), "%04d%02u%02uT%02d%02d%02dZ",
                static_cast<int>(date.year()), static_cast<unsigned>(date.month()),
                static_cast<unsigned>(date.day()), static_cast<int>(time.hours().count()),
                static_cast<int>(time.minutes().count()), static_cast<int>(time.seconds().count()));
  std::string text = name.data();
  if (attempt > 1) text += "-" + std::to_string(attempt);
  return text + std::string(kKeptSuffix);
}

std::optional<std::chrono::sys_seconds> keptFileStart(std::string_view name) {
  if (!name.ends_with(kKeptSuffix)) return std::nullopt;
  name.remove_suffix(kKeptSuffix.size());
  // The length is checked first, so both indexed characters exist. In "20261225T113501Z" the T is
  // at 8 and the Z at 15.
  if (name.size() < 16 || name[8] != 'T' || name[15] != 'Z') return std::nullopt;
  const auto number = [&name](std::size_t at, std::size_t digits) {
    return parseDecimal(name.substr(at, digits), 9999);
  };
  const auto year = number(0, 4), month = number(4, 2), day = number(6, 2);
  const auto hour = number(9, 2), minute = number(11, 2), second = number(13, 2);
  if (!year || !month || !day || !hour || !minute || !second) return std::nullopt;
  // An attempt number has to read as a number but does not change the result: "-2" gives the same
  // start as no number.
  if (name.size() > 16) {
    if (name[16] != '-' || !parseDecimal(name.substr(17), 1000000)) return std::nullopt;
  }
  const std::chrono::year_month_day date{std::chrono::year(static_cast<int>(*year)),
                                         std::chrono::month(static_cast<unsigned>(*month)),
                                         std::chrono::day(static_cast<unsigned>(*day))};
  // Until here the fields are just numbers; this refuses 30 February, hour 24 or second 60.
  if (!date.ok() || *hour > 23 || *minute > 59 || *second > 59) return std::nullopt;
  return std::chrono::sys_days(date) + std::chrono::hours(*hour) + std::chrono::minutes(*minute) +
         std::chrono::seconds(*second);
}

void sortIndices(std::vector<std::size_t>& indices,
                 const std::function<bool(std::size_t, std::size_t)>& before) {
  std::sort(indices.begin(), indices.end(), [&before](std::size_t a, std::size_t b) {
    // Breaking ties by index makes the order total, so std::sort, which is not stable, still gives
    // one result: equal entries 4 and 2 come out as 2, 4.
    return before(a, b) || (!before(b, a) && a < b);
  });
}

std::vector<TableRow> tableRows(std::span<const TableFile> files) {
  std::vector<TableRow> games;
  for (std::size_t file = 0; file < files.size(); ++file) {
    const TableFile& f = files[file];
    for (std::size_t i = 0; i < f.games.size(); ++i) {
      games.push_back({file, static_cast<int>(i) + 1, 0,
                       f.start + std::chrono::seconds(tickSeconds(f.games[i].firstTick))});
    }
  }
  // The score is negated so that one ascending comparison puts high scores first and early times
  // first. It is widened before the negation, so the lowest int does not overflow.
  const auto key = [&](std::size_t index) {
    const TableRow& row = games[index];
    const TableFile& f = files[row.file];
    const KeptGame& game = f.games[static_cast<std::size_t>(row.game) - 1];
    return std::tuple(-static_cast<std::int64_t>(game.score), row.when, f.name, row.game);
  };
  std::vector<std::size_t> order(games.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  sortIndices(order, [&key](std::size_t a, std::size_t b) { return key(a) < key(b); });
  std::vector<TableRow> rows;
  for (const std::size_t index : order) {
    rows.push_back(games[index]);
    // The size after the push is the rank, so equal scores still get different ranks.
    rows.back().rank = static_cast<int>(rows.size());
  }
  return rows;
}

std::vector<std::size_t> keepRuleRemoves(std::span<const TableFile> files,
                                         std::span<const TableRow> rows, int keep,
                                         std::optional<std::size_t> spare) {
  std::vector<bool> kept(files.size(), false);
  // A negative keep counts as 0; cast as it is, it would become a huge count and keep everything.
  const auto count = static_cast<std::size_t>(std::max(keep, 0));
  // Places go to games, not files: with keep 2 and both best games in one file, that file alone is
  // kept for its score.
  for (std::size_t i = 0; i < rows.size() && i < count; ++i) kept[rows[i].file] = true;
  std::vector<std::size_t> latest;
  for (std::size_t file = 0; file < files.size(); ++file) {
    if (files[file].removable) latest.push_back(file);
  }
  sortIndices(latest, [&files](std::size_t a, std::size_t b) {
    return std::tie(files[a].start, files[a].name) > std::tie(files[b].start, files[b].name);
  });
  // With keep 1 and files A (earliest, 90 points), B (10) and C (latest, 5), A stays for its score
  // and C for its date, so B is removed. The spare file takes up a place here like any other.
  for (std::size_t i = 0; i < latest.size() && i < count; ++i) kept[latest[i]] = true;
  std::vector<std::size_t> removed;
  for (const std::size_t file : latest) {
    if (!kept[file] && file != spare) removed.push_back(file);
  }
  sortIndices(removed,
              [&files](std::size_t a, std::size_t b) { return files[a].name < files[b].name; });
  return removed;
}

}  // namespace ringhunt
