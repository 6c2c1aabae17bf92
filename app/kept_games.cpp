// The kept games' table: each recording replayed on the scripted host with an observer that
// notes where each game starts and ends, the cache that spares the replays, the order of the
// table and the keep rule.
#include "app/kept_games.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <ctime>
#include <functional>
#include <set>
#include <sstream>

#include "formats/file_system.h"
#include "formats/output_file.h"
#include "formats/script.h"
#include "hosts/native/games_folder.h"
#include "hosts/realtime/system_clock.h"
#include "platform/clock.h"
#include "platform/quoted.h"

namespace ringhunt {
namespace {

// The program's version follows in hex. parseCache wants this first line exactly, so a cache
// written by another version is dropped whole and the recordings are replayed.
constexpr std::string_view kCacheHeader = "ringhunt kept games cache 1, version ";

// Turns any bytes, spaces and line feeds included, into one field without white space, as
// parseCache splits its lines on white space. The unsigned casts keep bytes above 127 from giving
// a negative index.
std::string hex(std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  for (const char c : bytes) {
    text += kDigits[static_cast<unsigned char>(c) >> 4];
    text += kDigits[static_cast<unsigned char>(c) & 15];
  }
  return text;
}

// The strict inverse of hex: an odd length or anything but 0-9 and a-f fails, capitals too. Empty
// text gives empty bytes, not a failure.
std::optional<std::string> unhex(std::string_view text) {
  if (text.size() % 2 != 0) return std::nullopt;
  std::string bytes;
  const auto digit = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
  };
  for (std::size_t i = 0; i < text.size(); i += 2) {
    const int high = digit(text[i]), low = digit(text[i + 1]);
    if (high < 0 || low < 0) return std::nullopt;
    // "4a" gives 4 and 10, and 4 << 4 | 10 is 74, the byte 'J'.
    bytes += static_cast<char>(high << 4 | low);
  }
  return bytes;
}

// The readable files of `folder` as the table takes them, by name.
std::vector<TableFile> tableFiles(const KeptFolder& folder) {
  // A file's position in this list is the index that table rows and the keep rule use for it, so
  // the list must be built from the same folder contents as the rows it is matched with.
  std::vector<TableFile> files;
  for (const auto& [name, file] : folder.files) {
    files.push_back({name, file.start, file.summary.games, file.ours});
  }
  return files;
}

}  // namespace

// One "F" line per file, ending in its number of games, then that many "G" lines. parseCache reads
// the fields in this same order, so the two change together.
std::string cacheText(const SummaryCache& cache, std::string_view version) {
  std::ostringstream text;
  text << kCacheHeader << hex(version) << '\n';
  for (const auto& [name, file] : cache) {
    const RecordingSummary& s = file.summary;
    // An empty version is written as "-": an empty field would vanish between the spaces and shift
    // all that follow. hex never yields "-", so the two cannot be confused.
    text << "F " << hex(name) << ' ' << file.size << ' ' << file.identity << ' ' << file.modified
         << ' ' << s.startTick << ' ' << (s.version.empty() ? "-" : hex(s.version)) << ' '
         << s.stopTick << ' ' << s.ended << ' ' << s.closed << ' ' << s.games.size() << '\n';
    for (const KeptGame& game : s.games) {
      text << "G " << game.firstTick << ' ' << game.ticks << ' ' << game.score << ' '
           << game.cutShort << '\n';
    }
  }
  return text.str();
}

// All or nothing: one malformed line gives an empty cache, which costs replays but never puts a
// half-read summary in the table.
SummaryCache parseCache(std::string_view text, std::string_view version) {
  std::istringstream in{std::string(text)};
  std::string line;
  if (!std::getline(in, line) || line != std::string(kCacheHeader) + hex(version)) return {};
  SummaryCache cache;
  // Accepts just 0 and 1, the two values cacheText writes for a bool, and reports whether it did.
  const auto flag = [](int value, bool& into) {
    into = value == 1;
    return value == 0 || value == 1;
  };
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string kind, name, fileVersion;
    CachedFile file;
    RecordingSummary& s = file.summary;
    int ended = 0, closed = 0;
    std::size_t games = 0;
    // The count of games is bounded here because it drives the loop below, and the start tick must
    // be one that a recording may have.
    if (!(fields >> kind >> name >> file.size >> file.identity >> file.modified >> s.startTick >>
          fileVersion >> s.stopTick >> ended >> closed >> games) ||
        kind != "F" || !flag(ended, s.ended) || !flag(closed, s.closed) || games > 1000000 ||
        s.startTick > kLastStartTick) {
      return {};
    }
    const auto realName = unhex(name);
    const auto realVersion =
        fileVersion == "-" ? std::optional<std::string>("") : unhex(fileVersion);
    if (!realName || !realVersion || realName->empty()) return {};
    s.version = *realVersion;
    // The game lines must follow at once and in full; text that ends early, or another "F" line in
    // their place, rejects the cache.
    for (std::size_t i = 0; i < games; ++i) {
      KeptGame game;
      int cut = 0;
      if (!std::getline(in, line)) return {};
      std::istringstream gameFields(line);
      if (!(gameFields >> kind >> game.firstTick >> game.ticks >> game.score >> cut) ||
          kind != "G" || !flag(cut, game.cutShort)) {
        return {};
      }
      s.games.push_back(game);
    }
    cache[*realName] = std::move(file);
  }
  return cache;
}

// First gives each usable entry a summary, then ranks the games of all summaries into rows, then
// rewrites the cache if it changed. Only a folder that cannot be listed fails the call; a file
// that cannot be used goes to `skipped` with its reason.
std::variant<KeptFolder, Status> listKeptGames(const KeptListingOptions& options) {
  auto listed = folderEntries(options.folder);
  if (auto* failure = std::get_if<Status>(&listed)) return *failure;
  const auto& entries = std::get<std::vector<FolderEntry>>(listed);

  // A cache that is missing, unreadable or of another version simply stays empty, and every file
  // is replayed.
  SummaryCache cache;
  if (!options.cachePath.empty()) {
    auto read = readSmallRegularFile(options.cachePath, kLargestKeptFile);
    if (read.index() == 0) cache = parseCache(std::get<0>(read), options.version);
  }
  // Collects only what this listing used or replayed, so entries of files that are gone or changed
  // drop out when it replaces the old cache.
  SummaryCache fresh;
  KeptFolder folder;
  for (const FolderEntry& entry : entries) {
    if (entry.name.starts_with('.')) continue;  // the system's and editors' own files
    const std::string path = file_system::insideFolder(options.folder, entry.name);
    const auto skip = [&](const std::string& why) {
      folder.skipped.push_back(quotedPath(path) + ": " + why);
    };
    if (!entry.regular) {
      skip("not a regular file");
      continue;
    }
    RecordingSummary summary;
    // The caller's own summary wins over cache and disk. GameKeeper passes the games of the file
    // it is still writing, which therefore needs no replay and is not put in the cache.
    if (options.current && options.current->first == entry.name) {
      summary = options.current->second;
    } else if (auto cached = cache.find(entry.name); cached != cache.end() &&
                                                     cached->second.size == entry.size &&
                                                     cached->second.identity == entry.identity &&
                                                     cached->second.modified == entry.modified) {
      // Size, identity and modification mark must all agree; a file replaced or written to since
      // then is replayed.
      summary = cached->second.summary;
      fresh.insert(*cached);
    } else {
      // Refused by the listed size, before any of the file is read.
      if (entry.size > kLargestKeptFile) {
        skip("larger than a recording may be (" + std::to_string(kLargestKeptFile >> 20) + " MB)");
        continue;
      }
      auto bytes = readSmallRegularFile(path, kLargestKeptFile);
      if (bytes.index() == 1) {
        skip(std::get<1>(bytes).reason);
        continue;
      }
      const std::string& text = std::get<0>(bytes);
      auto summarized = summarizeRecording(text);
      if (auto* why = std::get_if<Status>(&summarized)) {
        skip("not a recording (" + why->reason + ")");
        // A missing last line feed in a file with one of our names points to a write cut off in
        // mid-line. It stays listed as skipped, but closeAbandoned can try to mend it; files with
        // other names are never offered for that.
        if (keptFileStart(entry.name) && !text.empty() && text.back() != '\n') {
          folder.torn.push_back(entry.name);
        }
        continue;
      }
      summary = std::get<RecordingSummary>(summarized);
      // A file still being written changes again; only a closed one is worth keeping.
      if (summary.closed) fresh[entry.name] = {entry.size, entry.identity, entry.modified, summary};
    }
    // A file whose name does not give a start is dated by its modification time. The last field
    // records which case it was, and closeAbandoned leaves files alone that are not ours.
    const auto ourStart = keptFileStart(entry.name);
    const std::chrono::sys_seconds start =
        ourStart ? *ourStart
                 : std::chrono::sys_seconds(std::chrono::seconds(entry.modifiedSeconds));
    folder.files[entry.name] = {std::move(summary), start, ourStart.has_value()};
  }
  const std::vector<TableFile> files = tableFiles(folder);
  // Each ranked row names its file by index into `files`, so that list must stay as it is until
  // the loop ends.
  for (const TableRow& ranked : tableRows(files)) {
    const std::string name(files[ranked.file].name);
    const RecordingSummary& summary = folder.files.at(name).summary;
    KeptRow row;
    row.rank = ranked.rank;
    row.path = file_system::insideFolder(options.folder, name);
    row.name = name;
    row.game = ranked.game;
    // Games are numbered from 1: game 2 of a file is games[1].
    row.played = summary.games[static_cast<std::size_t>(ranked.game) - 1];
    row.startTick = summary.startTick;
    row.version = summary.version;
    row.when = ranked.when;
    folder.rows.push_back(std::move(row));
  }
  // Sorted so that the result does not depend on the order in which the entries were met.
  std::sort(folder.skipped.begin(), folder.skipped.end());
  std::sort(folder.torn.begin(), folder.torn.end());

  // Comparing first spares a write when nothing changed, the usual case for repeated listings of
  // the same folder.
  if (!options.cachePath.empty() && fresh != cache) {
    // A cache that cannot be written costs only time: the next listing replays again.
    auto opened = OutputFile::open({"cache", options.cachePath, OutputKind::kWhole}, stdout);
    if (auto* file = std::get_if<OutputFile>(&opened)) {
      // If either the write or the finish fails the output is abandoned, and the listing is
      // returned all the same.
      if (!file->write(cacheText(fresh, options.version)).ok() || !file->finish().ok()) {
        file->abandon();
      }
    }
  }
  return folder;
}

// Translates between names and indexes: the folder's rows know their file by name, the keep rule
// by position in `files`, and the answer goes back as names. Nothing is deleted here; that is left
// to the caller.
std::vector<std::string> filesNotKept(const KeptFolder& folder, int keep, std::string_view spare) {
  const std::vector<TableFile> files = tableFiles(folder);
  // The keys are views of the names in `files`, which must not change while the map is in use.
  std::map<std::string_view, std::size_t> byName;
  for (std::size_t i = 0; i < files.size(); ++i) byName[files[i].name] = i;
  std::vector<TableRow> rows;
  for (const KeptRow& row : folder.rows) {
    if (const auto found = byName.find(row.name); found != byName.end()) {
      rows.push_back({found->second, row.game, row.rank, row.when});
    }
  }
  // A `spare` that is not among the files spares nothing. GameKeeper passes the file it is
  // writing.
  const auto spared = byName.find(spare);
  std::vector<std::string> removed;
  for (const std::size_t file :
       keepRuleRemoves(files, rows, keep,
                       spared == byName.end() ? std::nullopt : std::optional(spared->second))) {
    removed.emplace_back(files[file].name);
  }
  return removed;
}

// As JSON each game is an object on its own line, with no enclosing array and no heading. An empty
// table gives empty text in both forms.
std::string keptTableText(const KeptFolder& folder, bool json) {
  std::string text;
  if (!json && !folder.rows.empty()) text = "rank  score  date        time   length  file\n";
  for (const KeptRow& row : folder.rows) {
    const std::string when = localTimeText(row.when);
    if (json) {
      text += "{\"rank\":" + std::to_string(row.rank) +
              ",\"score\":" + std::to_string(row.played.score) +
              ",\"ticks\":" + std::to_string(row.played.ticks) +
              ",\"game\":" + std::to_string(row.game) +
              ",\"start_tick\":" + std::to_string(row.startTick) +
              ",\"first_tick\":" + std::to_string(row.played.firstTick) +
              ",\"when\":" + jsonString(when) + ",\"file\":" + jsonString(row.path) +
              ",\"cut_short\":" + (row.played.cutShort ? "true" : "false") +
              ",\"version\":" + jsonString(row.version) + "}\n";
      continue;
    }
    std::array<char, 64> figures{};
    // localTimeText has a fixed layout: the first 10 characters are the date, then a 'T', and from
    // position 11 five characters give hours and minutes.
    std::snprintf(figures.data(), figures.size(), "%4d  %5d  %.10s  %.5s  %6s  ", row.rank,
                  row.played.score, when.c_str(), when.c_str() + 11,
                  gameLength(row.played.ticks).c_str());
    // The path is appended outside the fixed buffer, so a long one is not cut.
    text += figures.data() + printable(row.path);
    // The number is shown only from the second game on, as most files need no telling apart by it.
    if (row.game > 1) text += " (game " + std::to_string(row.game) + ")";
    if (row.played.cutShort) text += " (cut short)";
    text += '\n';
  }
  return text;
}

std::string localTimeText(std::chrono::sys_seconds when) {
  // Should there be no local calendar for the moment, zeroed fields are formatted instead of
  // failing.
  const std::tm local =
      localCalendar(static_cast<std::int64_t>(when.time_since_epoch().count())).value_or(std::tm{});
  // The offset is the local fields read as UTC less the moment itself: strftime's %z is not
  // an offset on every system.
  const std::chrono::year_month_day date{
      std::chrono::year(local.tm_year + 1900),
      std::chrono::month(static_cast<unsigned>(local.tm_mon + 1)),
      std::chrono::day(static_cast<unsigned>(local.tm_mday))};
  // A moment of 12:00 UTC that reads 14:00 locally gives 14:00 here, and the difference of 120
  // minutes is the offset +02:00.
  const std::chrono::sys_seconds asUtc =
      std::chrono::sys_days(date) + std::chrono::hours(local.tm_hour) +
      std::chrono::minutes(local.tm_min) + std::chrono::seconds(local.tm_sec);
  const long long offsetMinutes =
      std::chrono::duration_cast<std::chrono::minutes>(asUtc - when).count();
  // Sign and size are kept apart because division would lose the sign: -30 / 60 is 0, yet the text
  // must read -00:30. The cap of 24 hours keeps the hours at two digits even for the zeroed
  // fields.
  const long long absolute =
      std::min(offsetMinutes < 0 ? -offsetMinutes : offsetMinutes, 24LL * 60);
  std::array<char, 96> text{};
  std::snprintf(text.data(), text.size(), "%04d-%02d-%02dT%02d:%02d:%02d%c%02lld:%02lld",
                local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
                local.tm_sec, offsetMinutes < 0 ? '-' : '+', absolute / 60, absolute % 60);
  return text.data();
}

}  // namespace ringhunt
