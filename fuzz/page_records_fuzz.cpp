// The page's kept records as its tools read them, on any bytes: one record a line, and a
// table in which each record is either readable or unreadable, the rows hold every game of
// the readable ones ranked from 1, the keep rule removes only readable records and never the
// spare, and the answer is JSON.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/page_records.h"

#if __has_include(<nlohmann/json.hpp>)
#include <nlohmann/json.hpp>
#endif

namespace {

void require(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto records = ringhunt::readPageRecords(text);
  std::size_t lines = 0;
  for (const char c : text) lines += c == '\n' ? 1 : 0;
  if (!text.empty() && text.back() != '\n') ++lines;
  require(records.size() == lines);

  const int keep = static_cast<int>(size % 5) - 1;
  const std::optional<std::size_t> spare =
      records.empty() ? std::nullopt : std::optional(size % records.size());
  const ringhunt::PageTable table = ringhunt::pageTable(records, keep, spare);
  std::vector<int> seen(records.size(), 0);
  std::size_t games = 0;
  for (const std::size_t record : table.recordOfFile) {
    ++seen[record];
    require(!records[record].unreadable);
    games += records[record].games.size();
  }
  for (const std::size_t record : table.unreadable) {
    ++seen[record];
    require(records[record].unreadable.has_value());
  }
  for (const int count : seen) require(count == 1);
  require(table.rows.size() == games);
  for (std::size_t i = 0; i < table.rows.size(); ++i) {
    require(table.rows[i].rank == static_cast<int>(i) + 1);
  }
  std::vector<bool> removed(records.size(), false);
  for (const std::size_t record : table.removed) {
    require(record < records.size() && !records[record].unreadable && record != spare);
    require(!removed[record]);
    removed[record] = true;
  }

  std::string json = ringhunt::pageTableJson(records, table);
#if __has_include(<nlohmann/json.hpp>)
  // A lone surrogate goes back to the page as the escape it came as, which the browser's
  // JSON.parse takes and this reader refuses: each surrogate is read as a letter here.
  for (std::size_t at = json.find("\\ud"); at != std::string::npos;
       at = json.find("\\ud", at + 1)) {
    if (at + 5 < json.size() && json[at + 3] >= '8') json.replace(at + 2, 4, "0041");
  }
  require(nlohmann::json::accept(json));
#endif
  return 0;
}
