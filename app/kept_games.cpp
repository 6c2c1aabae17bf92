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

constexpr std::string_view kKeptSuffix = ".script";
constexpr std::string_view kCacheHeader = "ringhunt kept games cache 1, version ";

std::string hex(std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  for (const char c : bytes) {
    text += kDigits[static_cast<unsigned char>(c) >> 4];
    text += kDigits[static_cast<unsigned char>(c) & 15];
  }
  return text;
}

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
    bytes += static_cast<char>(high << 4 | low);
  }
  return bytes;
}

// The seconds a number of ticks lasts, 65536 / 1193182 s each.
std::int64_t tickSeconds(std::uint64_t ticks) {
  return static_cast<std::int64_t>(ticks * 65536 / 1193182);
}

}  // namespace

std::string keptFileName(std::chrono::sys_seconds start, int attempt) {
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
  if (name.size() < 16 || name[8] != 'T' || name[15] != 'Z') return std::nullopt;
  const auto number = [&name](std::size_t at, std::size_t digits) {
    return parseDecimal(name.substr(at, digits), 9999);
  };
  const auto year = number(0, 4), month = number(4, 2), day = number(6, 2);
  const auto hour = number(9, 2), minute = number(11, 2), second = number(13, 2);
  if (!year || !month || !day || !hour || !minute || !second) return std::nullopt;
  if (name.size() > 16) {
    if (name[16] != '-' || !parseDecimal(name.substr(17), 1000000)) return std::nullopt;
  }
  const std::chrono::year_month_day date{std::chrono::year(static_cast<int>(*year)),
                                         std::chrono::month(static_cast<unsigned>(*month)),
                                         std::chrono::day(static_cast<unsigned>(*day))};
  if (!date.ok() || *hour > 23 || *minute > 59 || *second > 59) return std::nullopt;
  return std::chrono::sys_days(date) + std::chrono::hours(*hour) + std::chrono::minutes(*minute) +
         std::chrono::seconds(*second);
}

std::string cacheText(const SummaryCache& cache, std::string_view version) {
  std::ostringstream text;
  text << kCacheHeader << hex(version) << '\n';
  for (const auto& [name, file] : cache) {
    const RecordingSummary& s = file.summary;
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

SummaryCache parseCache(std::string_view text, std::string_view version) {
  std::istringstream in{std::string(text)};
  std::string line;
  if (!std::getline(in, line) || line != std::string(kCacheHeader) + hex(version)) return {};
  SummaryCache cache;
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

std::variant<KeptFolder, Status> listKeptGames(const KeptListingOptions& options) {
  auto listed = folderEntries(options.folder);
  if (auto* failure = std::get_if<Status>(&listed)) return *failure;
  const auto& entries = std::get<std::vector<FolderEntry>>(listed);

  SummaryCache cache;
  if (!options.cachePath.empty()) {
    auto read = readSmallRegularFile(options.cachePath, kLargestKeptFile);
    if (read.index() == 0) cache = parseCache(std::get<0>(read), options.version);
  }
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
    if (options.current && options.current->first == entry.name) {
      summary = options.current->second;
    } else if (auto cached = cache.find(entry.name); cached != cache.end() &&
                                                     cached->second.size == entry.size &&
                                                     cached->second.identity == entry.identity &&
                                                     cached->second.modified == entry.modified) {
      summary = cached->second.summary;
      fresh.insert(*cached);
    } else {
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
        if (keptFileStart(entry.name) && !text.empty() && text.back() != '\n') {
          folder.torn.push_back(entry.name);
        }
        continue;
      }
      summary = std::get<RecordingSummary>(summarized);
      // A file still being written changes again; only a closed one is worth keeping.
      if (summary.closed) fresh[entry.name] = {entry.size, entry.identity, entry.modified, summary};
    }
    const auto ourStart = keptFileStart(entry.name);
    const std::chrono::sys_seconds start =
        ourStart ? *ourStart
                 : std::chrono::sys_seconds(std::chrono::seconds(entry.modifiedSeconds));
    for (std::size_t i = 0; i < summary.games.size(); ++i) {
      const KeptGame& game = summary.games[i];
      KeptRow row;
      row.name = entry.name;
      row.path = path;
      row.game = static_cast<int>(i) + 1;
      row.played = game;
      row.startTick = summary.startTick;
      row.version = summary.version;
      row.when = start + std::chrono::seconds(tickSeconds(game.firstTick));
      folder.rows.push_back(std::move(row));
    }
    folder.files[entry.name] = {std::move(summary), start, ourStart.has_value()};
  }
  std::sort(folder.rows.begin(), folder.rows.end(), [](const KeptRow& a, const KeptRow& b) {
    if (a.played.score != b.played.score) return a.played.score > b.played.score;
    if (a.when != b.when) return a.when < b.when;
    if (a.name != b.name) return a.name < b.name;
    return a.game < b.game;
  });
  for (std::size_t i = 0; i < folder.rows.size(); ++i)
    folder.rows[i].rank = static_cast<int>(i) + 1;
  std::sort(folder.skipped.begin(), folder.skipped.end());
  std::sort(folder.torn.begin(), folder.torn.end());

  if (!options.cachePath.empty() && fresh != cache) {
    // A cache that cannot be written costs only time: the next listing replays again.
    auto opened = OutputFile::open({"cache", options.cachePath, OutputKind::kWhole}, stdout);
    if (auto* file = std::get_if<OutputFile>(&opened)) {
      if (!file->write(cacheText(fresh, options.version)).ok() || !file->finish().ok()) {
        file->abandon();
      }
    }
  }
  return folder;
}

std::vector<std::string> filesNotKept(const KeptFolder& folder, int keep, std::string_view spare) {
  std::set<std::string> kept;
  const auto count = static_cast<std::size_t>(std::max(keep, 0));
  for (std::size_t i = 0; i < folder.rows.size() && i < count; ++i)
    kept.insert(folder.rows[i].name);
  std::vector<std::pair<std::chrono::sys_seconds, std::string>> latest;
  for (const auto& [name, file] : folder.files) {
    if (file.ours) latest.emplace_back(file.start, name);
  }
  std::sort(latest.begin(), latest.end(), std::greater<>());
  for (std::size_t i = 0; i < latest.size() && i < count; ++i) kept.insert(latest[i].second);
  std::vector<std::string> removed;
  for (const auto& [start, name] : latest) {
    if (!kept.contains(name) && name != spare) removed.push_back(name);
  }
  std::sort(removed.begin(), removed.end());
  return removed;
}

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
    std::snprintf(figures.data(), figures.size(), "%4d  %5d  %.10s  %.5s  %6s  ", row.rank,
                  row.played.score, when.c_str(), when.c_str() + 11,
                  gameLength(row.played.ticks).c_str());
    text += figures.data() + printable(row.path);
    if (row.game > 1) text += " (game " + std::to_string(row.game) + ")";
    if (row.played.cutShort) text += " (cut short)";
    text += '\n';
  }
  return text;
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

std::string localTimeText(std::chrono::sys_seconds when) {
  const std::tm local =
      localCalendar(static_cast<std::int64_t>(when.time_since_epoch().count())).value_or(std::tm{});
  // The offset is the local fields read as UTC less the moment itself: strftime's %z is not
  // an offset on every system.
  const std::chrono::year_month_day date{
      std::chrono::year(local.tm_year + 1900),
      std::chrono::month(static_cast<unsigned>(local.tm_mon + 1)),
      std::chrono::day(static_cast<unsigned>(local.tm_mday))};
  const std::chrono::sys_seconds asUtc =
      std::chrono::sys_days(date) + std::chrono::hours(local.tm_hour) +
      std::chrono::minutes(local.tm_min) + std::chrono::seconds(local.tm_sec);
  const long long offsetMinutes =
      std::chrono::duration_cast<std::chrono::minutes>(asUtc - when).count();
  const long long absolute =
      std::min(offsetMinutes < 0 ? -offsetMinutes : offsetMinutes, 24LL * 60);
  std::array<char, 96> text{};
  std::snprintf(text.data(), text.size(), "%04d-%02d-%02dT%02d:%02d:%02d%c%02lld:%02lld",
                local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
                local.tm_sec, offsetMinutes < 0 ? '-' : '+', absolute / 60, absolute % 60);
  return text.data();
}

}  // namespace ringhunt
