// The page's kept records as its tools read them, and the table the tools answer. The page
// writes one line a record, its fields apart by one space:
//   NAME START games FIRST_TICK TICKS SCORE CUT_SHORT ...   (four fields a game)
//   NAME START error WHY
//   NAME START none                                         (not replayed)
// NAME and WHY are the text's UTF-16 code units in hex, four digits each, so that any name a
// browser's store holds comes through whole and names compare as the page compares them;
// START is whole seconds since 1970 in UTC, CUT_SHORT 0 or 1. A line that does not read is
// an unreadable record, which the keep rule never removes.
#pragma once
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/kept_table.h"
#include "app/recording_summary.h"

namespace ringhunt {

// The latest start a record may have: the last second a kept name can carry (9999-12-31).
inline constexpr std::int64_t kLatestRecordStart = 253402300799;

struct PageRecord {
  std::string key;  // the name's UTF-16 code units, big-endian: bytes in the page's order
  std::chrono::sys_seconds start{};
  std::vector<KeptGame> games;
  std::optional<std::string> unreadable;  // why it is not in the table, as `key` is
};

// One record a line of `text` (a last line without its newline counts).
std::vector<PageRecord> readPageRecords(std::string_view text);

// The table of `records`, by their indices, and what the keep rule removes; `spare` (a
// record) is never removed.
struct PageTable {
  std::vector<TableFile> files;           // the readable records
  std::vector<std::size_t> recordOfFile;  // files[i] is records[recordOfFile[i]]
  std::vector<TableRow> rows;             // best first
  std::vector<std::size_t> unreadable;    // records, by name
  std::vector<std::size_t> removed;       // records, by name
};
PageTable pageTable(const std::vector<PageRecord>& records, int keep,
                    std::optional<std::size_t> spare);

// The table as JSON: {"rows": [{record, game, rank, score, ticks, first_tick, cut_short,
// when, length}], "unreadable": [{record, why}], "removed": [record]}, `when` in seconds
// since 1970 and `length` as gameLength gives it.
std::string pageTableJson(const std::vector<PageRecord>& records, const PageTable& table);

}  // namespace ringhunt
