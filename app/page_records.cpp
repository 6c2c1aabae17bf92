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

// Text as the page sends it, four hex digits a UTF-16 code unit, as big-endian bytes.
std::optional<std::string> unhex16(std::string_view text) {
  // Whole groups of four digits mean whole two-byte units, which json16 relies on. Empty text
  // passes and gives empty bytes.
  if (text.size() % 4 != 0) return std::nullopt;
  std::string bytes;
  for (std::size_t at = 0; at < text.size(); at += 2) {
    int byte = 0;
    for (const char c : text.substr(at, 2)) {
      const int digit = c >= '0' && c <= '9'   ? c - '0'
                        : c >= 'a' && c <= 'f' ? c - 'a' + 10
                        : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                               : -1;
      if (digit < 0) return std::nullopt;
      // The first digit ends up in the high half: "e9" gives 14, then 14 * 16 + 9 = 233.
      byte = byte << 4 | digit;
    }
    bytes += static_cast<char>(byte);
  }
  return bytes;
}

// Gives the reasons written in this program the same form as those unhex16 reads from the page, so
// json16 can write either. The zero high byte is right for ASCII alone.
std::string bigEndian(std::string_view ascii) {
  std::string bytes;
  for (const char c : ascii) {
    bytes += '\0';
    bytes += c;
  }
  return bytes;
}

// Every unit but printable ASCII escaped: a lone surrogate comes back to the page as it was.
std::string json16(std::string_view units) {
  std::string json = "\"";
  for (std::size_t at = 0; at + 1 < units.size(); at += 2) {
    const auto high = static_cast<unsigned char>(units[at]);
    const auto low = static_cast<unsigned char>(units[at + 1]);
    const unsigned unit = static_cast<unsigned>(high) << 8 | low;
    if (unit >= 0x20 && unit < 0x7f && unit != '"' && unit != '\\') {
      json += static_cast<char>(unit);
    } else {
      std::array<char, 8> escaped{};
      std::snprintf(escaped.data(), escaped.size(), "\\u%04x", unit);
      json += escaped.data();
    }
  }
  return json + "\"";
}

// The key brings its own quotes, colon and any leading comma or brace, so the caller controls the
// punctuation.
void appendNumber(std::string& json, std::string_view key, std::int64_t value) {
  json += key;
  json += std::to_string(value);
}

// Returns at least one part, even for an empty line, so readLine may take parts[0] unchecked. Two
// spaces in a row give an empty field between them. The parts are views into the line.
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
    // Games read before the bad field are dropped, so a line counts whole or not at all. The name
    // and start read so far stay, and the name still sorts the record among the unreadable ones.
    record.games.clear();
    record.unreadable = bigEndian(why);
    return record;
  };
  const std::vector<std::string_view> parts = fields(line);
  const auto name = unhex16(parts[0]);
  if (!name) return unreadable("its name does not read");
  record.key = *name;
  if (parts.size() < 3) return unreadable("its line does not read");
  const auto start = parseDecimal(parts[1], kLatestRecordStart);
  if (!start) return unreadable("its start is not a time");
  record.start = std::chrono::sys_seconds(std::chrono::seconds(*start));
  const std::string_view kind = parts[2];
  if (kind == "none" && parts.size() == 3) return unreadable("not replayed");
  // An error line whose reason is not valid hex falls through to the check on "games" below and is
  // reported as an unreadable summary.
  if (kind == "error" && parts.size() == 4) {
    if (const auto why = unhex16(parts[3])) {
      record.unreadable = *why;
      return record;
    }
  }
  // Three fields and no games pass, as 0 % 4 is 0: the record is readable, adds no row, and still
  // counts as a file in the keep rule.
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
    // Without a newline find gives npos, which the minimum turns into the rest of the text. An
    // empty line becomes an unreadable record too, so a record's index is its line's number from
    // 0.
    const std::size_t end = std::min(text.find('\n'), text.size());
    records.push_back(readLine(text.substr(0, end)));
    text.remove_prefix(std::min(end + 1, text.size()));
  }
  return records;
}

PageTable pageTable(const std::vector<PageRecord>& records, int keep,
                    std::optional<std::size_t> spare) {
  // Two numberings meet here: the table's files leave out unreadable records, and recordOfFile
  // leads back. With record 1 of three unreadable, files 0 and 1 are records 0 and 2, so a spare
  // of 2 becomes file 1. An unreadable spare needs no translation, as it never reaches the keep
  // rule. The files hold views into the records, which must outlive the table unchanged.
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
  sortIndices(table.unreadable,
              [&records](std::size_t a, std::size_t b) { return records[a].key < records[b].key; });
  table.rows = tableRows(table.files);
  for (const std::size_t file : keepRuleRemoves(table.files, table.rows, keep, spareFile)) {
    table.removed.push_back(table.recordOfFile[file]);
  }
  return table;
}

// Needs the same records the table was made from, since the table holds their indices and views
// into them.
std::string pageTableJson(const std::vector<PageRecord>& records, const PageTable& table) {
  std::string json = "{\"rows\":[";
  for (const TableRow& row : table.rows) {
    const KeptGame& game = table.files[row.file].games[static_cast<std::size_t>(row.game) - 1];
    // A bracket as the last character means the list is still empty, so the first entry gets no
    // comma. The two lists below use the same test.
    appendNumber(json, json.back() == '[' ? "{\"record\":" : ",{\"record\":",
                 static_cast<std::int64_t>(table.recordOfFile[row.file]));
    appendNumber(json, ",\"game\":", row.game);
    appendNumber(json, ",\"rank\":", row.rank);
    appendNumber(json, ",\"score\":", game.score);
    appendNumber(json, ",\"ticks\":", static_cast<std::int64_t>(game.ticks));
    appendNumber(json, ",\"first_tick\":", static_cast<std::int64_t>(game.firstTick));
    json += game.cutShort ? ",\"cut_short\":true" : ",\"cut_short\":false";
    appendNumber(json, ",\"when\":", row.when.time_since_epoch().count());
    json += ",\"length\":\"";
    json += gameLength(game.ticks);
    json += "\"}";
  }
  json += "],\"unreadable\":[";
  for (const std::size_t record : table.unreadable) {
    appendNumber(json, json.back() == '[' ? "{\"record\":" : ",{\"record\":",
                 static_cast<std::int64_t>(record));
    json += ",\"why\":";
    // The reason is there to dereference, because pageTable lists a record as unreadable just when
    // it has one.
    json += json16(*records[record].unreadable);
    json += '}';
  }
  json += "],\"removed\":[";
  for (const std::size_t record : table.removed) {
    appendNumber(json, json.back() == '[' ? "" : ",", static_cast<std::int64_t>(record));
  }
  return json + "]}";
}

}  // namespace ringhunt
