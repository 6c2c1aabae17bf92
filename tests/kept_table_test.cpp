// The kept games' table that the window and the page's tools share: its order where games
// tie, the keep rule where starts tie, and the page's records as the tools read them, hostile
// lines included, down to the JSON the page gets back.
#include "app/kept_table.h"

#include <gtest/gtest.h>

#include "app/page_records.h"

namespace ringhunt {
namespace {

using std::chrono::seconds;
using std::chrono::sys_seconds;

constexpr sys_seconds kStart{seconds(1766662501)};  // 2025-12-25T11:35:01Z

// A record's line as the page writes it: NAME in UTF-16 hex, then the rest as given.
std::string line(std::u16string_view name, std::string_view rest) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  for (const char16_t unit : name) {
    for (int shift = 12; shift >= 0; shift -= 4) text += kDigits[unit >> shift & 15];
  }
  return text + " " + std::string(rest) + "\n";
}

// Text as the page's records hold it: UTF-16 code units, big-endian.
std::string units(std::u16string_view text) {
  std::string bytes;
  for (const char16_t unit : text) {
    bytes += static_cast<char>(unit >> 8);
    bytes += static_cast<char>(unit & 0xff);
  }
  return bytes;
}

TEST(KeptTable, TiesGoToTheEarlierGameThenTheNameThenTheGameNumber) {
  // Ticks 0 and 10 both fall in the first second: c's two games start at the same time.
  const KeptGame c[] = {{0, 50, 3, false}, {10, 50, 3, false}};
  const KeptGame b[] = {{1093, 50, 3, false}};  // a minute in
  const KeptGame a[] = {{1093, 50, 3, false}, {2000, 50, 4, true}};
  const TableFile files[] = {{"c", kStart, c}, {"b", kStart, b}, {"a", kStart, a}};
  const auto rows = tableRows(files);
  const std::pair<std::size_t, int> order[] = {{2, 2}, {0, 1}, {0, 2}, {2, 1}, {1, 1}};
  ASSERT_EQ(rows.size(), std::size(order));
  for (std::size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(std::pair(rows[i].file, rows[i].game), order[i]) << i;
    EXPECT_EQ(rows[i].rank, static_cast<int>(i) + 1);
  }
  EXPECT_EQ(rows[3].when, kStart + seconds(60));
}

TEST(KeptTable, TheLatestOfOneSecondIsTheLaterNameAndOnlyRemovableFilesCount) {
  const KeptGame best[] = {{5, 50, 9, false}}, poor[] = {{5, 50, 0, false}};
  const TableFile files[] = {
      {"foreign", kStart + seconds(9), best, false},  // the best game, not the program's
      {"x-2", kStart, poor},
      {"x-3", kStart, poor},
      {"old", kStart - seconds(1), poor}};
  const auto rows = tableRows(files);
  const struct {
    int keep;
    std::optional<std::size_t> spare;
    std::vector<std::size_t> removed;
  } cases[] = {
      {1, {}, {3, 1}},               // by name: "old", "x-2"; "x-3" is the latest
      {1, 3, {1}},     {2, {}, {}},  // "old" has the best game after the foreign one
      {0, 2, {3, 1}},  {-5, {}, {3, 1, 2}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(keepRuleRemoves(files, rows, c.keep, c.spare), c.removed) << c.keep;
  }
}

TEST(PageRecords, EachLineIsARecordAndWhatDoesNotFitIsUnreadable) {
  const struct {
    std::string line;
    const char16_t* why;  // nullptr: it reads, with `games` games
    std::size_t games = 0;
  } cases[] = {
      {line(u"20261225T113501Z.script", "1766662501 games 5 293 0 0 1000 148 1 1"), nullptr, 2},
      {line(u"no games", "0 games"), nullptr, 0},
      {line(u"", "253402300799 games 0 0 0 0"), nullptr, 1},
      {line(u"a", "1 none"), u"not replayed"},
      {line(u"a", "1 error 006c0069006e006500200"), u"its summary does not read"},
      {line(u"a", "1 error 006cxx00"), u"its summary does not read"},
      {line(u"a", "1 error 0078d800"), u"x\xd800"},  // a lone surrogate comes back whole
      {"abc 1 none\n", u"its name does not read"},
      {"00zz 1 none\n", u"its name does not read"},
      {line(u"a", "1"), u"its line does not read"},
      {"\n", u"its line does not read"},
      {line(u"a", "-1 none"), u"its start is not a time"},
      {line(u"a", "1.5 none"), u"its start is not a time"},
      {line(u"a", "NaN none"), u"its start is not a time"},
      {line(u"a", "253402300800 none"), u"its start is not a time"},
      {line(u"a", "1e+21 none"), u"its start is not a time"},
      {line(u"a", "1 games 5 293 0"), u"its summary does not read"},
      {line(u"a", "1 games 5 293 0 2"), u"its summary does not read"},
      {line(u"a", "1 games 5 293 -1 0"), u"its summary does not read"},
      {line(u"a", "1 games 5 2147483649 0 0"), u"its summary does not read"},
      {line(u"a", "1 games 18446744073709551616 1 0 0"), u"its summary does not read"},
      {line(u"a", "1 games 5  293 0 0"), u"its summary does not read"},
      {line(u"a", "1 games 5 293 0 0\r"), u"its summary does not read"},
      {line(u"a", "1 games - - - 0"), u"its summary does not read"},
      {line(u"a", "1 unread"), u"its summary does not read"},
  };
  for (const auto& c : cases) {
    const auto records = readPageRecords(c.line);
    ASSERT_EQ(records.size(), 1u) << c.line;
    if (c.why) {
      EXPECT_EQ(records[0].unreadable, units(c.why)) << c.line;
      EXPECT_TRUE(records[0].games.empty()) << c.line;
    } else {
      EXPECT_FALSE(records[0].unreadable) << c.line;
      EXPECT_EQ(records[0].games.size(), c.games) << c.line;
    }
  }
  EXPECT_EQ(readPageRecords("").size(), 0u);
  EXPECT_EQ(readPageRecords(line(u"a", "1 none") + line(u"b", "1 none") + "0062 2 none").size(),
            3u);
}

TEST(PageRecords, TheTableRanksTheGamesAndNeverRemovesTheUnreadableNorTheSpare) {
  // Names compare as the page compares them, by UTF-16 code units: U+10000 (a surrogate
  // pair) before U+E000, though its UTF-8 would come after.
  const std::string text =
      line(u"\xe000", "100 games 5 65544 2 0") +       // 0: 1:00:00, ties with 1
      line(u"\xd800\xdc00", "100 games 5 1093 2 1") +  // 1: the same score and time
      line(u"junk", "50 error 006e006f") +             // 2: unreadable, the oldest
      line(u"old", "10 games 5 10 0 0") +              // 3: neither best nor latest
      line(u"latest", "900 games 5 10 0 0") +          // 4: the latest
      line(u"broken", "40 games x");                   // 5: unreadable
  const auto records = readPageRecords(text);
  const PageTable table = pageTable(records, 1, std::nullopt);
  EXPECT_EQ(pageTableJson(records, table),
            "{\"rows\":["
            "{\"record\":1,\"game\":1,\"rank\":1,\"score\":2,\"ticks\":1093,\"first_tick\":5,"
            "\"cut_short\":true,\"when\":100,\"length\":\"1:00\"},"
            "{\"record\":0,\"game\":1,\"rank\":2,\"score\":2,\"ticks\":65544,\"first_tick\":5,"
            "\"cut_short\":false,\"when\":100,\"length\":\"1:00:00\"},"
            "{\"record\":3,\"game\":1,\"rank\":3,\"score\":0,\"ticks\":10,\"first_tick\":5,"
            "\"cut_short\":false,\"when\":10,\"length\":\"0:00\"},"
            "{\"record\":4,\"game\":1,\"rank\":4,\"score\":0,\"ticks\":10,\"first_tick\":5,"
            "\"cut_short\":false,\"when\":900,\"length\":\"0:00\"}],"
            "\"unreadable\":[{\"record\":5,\"why\":\"its summary does not read\"},"
            "{\"record\":2,\"why\":\"no\"}],"
            "\"removed\":[3,0]}");
  EXPECT_EQ(pageTable(records, 1, 3).removed, (std::vector<std::size_t>{0}));
  EXPECT_EQ(pageTable(records, 2, std::nullopt).removed, (std::vector<std::size_t>{3}));
}

}  // namespace
}  // namespace ringhunt
