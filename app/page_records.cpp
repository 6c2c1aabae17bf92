// The page's records' lines read field by field, every number in its range, and the table
// written back as JSON.
#include "app/page_records.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <tuple>

#include "formats/script.h"

namespace ringhunt {
namespace {

std::optional<std::u16string> unhex16(std::string_view text) {
  if (text.size() % 4 != 0) return std::nullopt;
  std::u16string units;
  for (std::size_t at = 0; at < text.size(); at += 4) {
    char16_t unit = 0;
    for (const char c : text.substr(at, 4)) {
      const int digit = c >= '0' && c <= '9'   ? c - '0'
                        : c >= 'a' && c <= 'f' ? c - 'a' + 10
                        : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                               : -1;
      if (digit < 0) return std::nullopt;
      unit = static_cast<char16_t>(unit << 4 | digit);
    }
    units += unit;
  }
  return units;
}

std::string bigEndian(std::u16string_view units) {
  std::string bytes;
  for (const char16_t unit : units) {
    bytes += static_cast<char>(unit >> 8);
    bytes += static_cast<char>(unit & 0xff);
  }
  return bytes;
}

std::u16string ascii16(std::string_view text) { return {text.begin(), text.end()}; }

// Every unit but printable ASCII escaped: a lone surrogate comes back to the page as it was.
std::string json16(std::u16string_view units) {
  std::string json = "\"";
  for (const char16_t unit : units) {
    if (unit >= 0x20 && unit < 0x7f && unit != '"' && unit != '\\') {
      json += static_cast<char>(unit);
    } else {
      std::array<char, 8> escaped{};
      std::snprintf(escaped.data(), escaped.size(), "\\u%04x", static_cast<unsigned>(unit));
      json += escaped.data();
    }
  }
  return json + "\"";
}

std::vector<std::string_view> fields(std::string_view line) {
  std::vector<std::string_view> parts;
  for (std::size_t at = 0;;) {
    const std::size_t space = line.find(' ', at);
    parts.push_back(
        line.substr(at, space == std::string_view::npos ? line.size() - at : space - at));
    if (space == std::string_view::npos) return parts;
    at = space + 1;
  }
}

PageRecord readLine(std::string_view line) {
  PageRecord record;
  const auto unreadable = [&record](std::string_view why) {
    record.games.clear();
    record.unreadable = ascii16(why);
    return record;
  };
  const std::vector<std::string_view> parts = fields(line);
  const auto name = unhex16(parts[0]);
  if (!name) return unreadable("its name does not read");
  record.key = bigEndian(*name);
  if (parts.size() < 3) return unreadable("its line does not read");
  const auto start = parseDecimal(parts[1], kLatestRecordStart);
  if (!start) return unreadable("its start is not a time");
  record.start = std::chrono::sys_seconds(std::chrono::seconds(*start));
  const std::string_view kind = parts[2];
  if (kind == "none" && parts.size() == 3) return unreadable("not replayed");
  if (kind == "error" && parts.size() == 4) {
    if (const auto why = unhex16(parts[3])) {
      record.unreadable = *why;
      return record;
    }
  }
  if (kind != "games" || (parts.size() - 3) % 4 != 0)
    return unreadable("its summary does not read");
  for (std::size_t at = 3; at < parts.size(); at += 4) {
    // No game outlasts the last tick a recording can hold.
    const auto first = parseDecimal(parts[at], kLastScriptTick + 1ull);
    const auto ticks = parseDecimal(parts[at + 1], kLastScriptTick + 1ull);
    const auto score = parseDecimal(parts[at + 2], kLastScriptTick);
    const std::string_view cut = parts[at + 3];
    if (!first || !ticks || !score || (cut != "0" && cut != "1")) {
      return unreadable("its summary does not read");
    }
    record.games.push_back({*first, *ticks, static_cast<int>(*score), cut == "1"});
  }
  return record;
}

}  // namespace

std::vector<PageRecord> readPageRecords(std::string_view text) {
  std::vector<PageRecord> records;
  while (!text.empty()) {
    const std::size_t end = std::min(text.find('\n'), text.size());
    records.push_back(readLine(text.substr(0, end)));
    text.remove_prefix(std::min(end + 1, text.size()));
  }
  return records;
}

PageTable pageTable(const std::vector<PageRecord>& records, int keep,
                    std::optional<std::size_t> spare) {
  PageTable table;
  std::optional<std::size_t> spareFile;
  for (std::size_t i = 0; i < records.size(); ++i) {
    const PageRecord& record = records[i];
    if (record.unreadable) {
      table.unreadable.push_back(i);
      continue;
    }
    if (spare == i) spareFile = table.files.size();
    // Every record is the page's own: the keep rule may remove any that replays.
    table.files.push_back({record.key, record.start, record.games, true});
    table.recordOfFile.push_back(i);
  }
  const auto byName = [&records](std::size_t a, std::size_t b) {
    return std::tie(records[a].key, a) < std::tie(records[b].key, b);
  };
  std::sort(table.unreadable.begin(), table.unreadable.end(), byName);
  table.rows = tableRows(table.files);
  for (const std::size_t file : keepRuleRemoves(table.files, table.rows, keep, spareFile)) {
    table.removed.push_back(table.recordOfFile[file]);
  }
  return table;
}

std::string pageTableJson(const std::vector<PageRecord>& records, const PageTable& table) {
  std::string json = "{\"rows\":[";
  for (const TableRow& row : table.rows) {
    const KeptGame& game = table.files[row.file].games[static_cast<std::size_t>(row.game) - 1];
    if (json.back() != '[') json += ',';
    json += "{\"record\":" + std::to_string(table.recordOfFile[row.file]) +
            ",\"game\":" + std::to_string(row.game) + ",\"rank\":" + std::to_string(row.rank) +
            ",\"score\":" + std::to_string(game.score) +
            ",\"ticks\":" + std::to_string(game.ticks) +
            ",\"first_tick\":" + std::to_string(game.firstTick) +
            ",\"cut_short\":" + (game.cutShort ? "true" : "false") +
            ",\"when\":" + std::to_string(row.when.time_since_epoch().count()) + ",\"length\":\"" +
            gameLength(game.ticks) + "\"}";
  }
  json += "],\"unreadable\":[";
  for (const std::size_t record : table.unreadable) {
    if (json.back() != '[') json += ',';
    json += "{\"record\":" + std::to_string(record) +
            ",\"why\":" + json16(*records[record].unreadable) + "}";
  }
  json += "],\"removed\":[";
  for (const std::size_t record : table.removed) {
    if (json.back() != '[') json += ',';
    json += std::to_string(record);
  }
  return json + "]}";
}

}  // namespace ringhunt
