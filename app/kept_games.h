// The kept games: each file in the games folder holds one run of the program, and what it
// holds is never taken on trust: the replay of the file in virtual time says how many games
// it plays, to which score and for how long. What the replays found is cached beside the
// folder, keyed by each file's name, size, identity and change time, so a listing replays
// only new or changed files. The table's order and the keep rule are kept_table's, which
// the page's tools share.
#pragma once
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "app/kept_table.h"
#include "app/recording_summary.h"
#include "formats/json_string.h"
#include "platform/status.h"

namespace ringhunt {

// The longest recording the table reads: a day of frantic play is far less.
inline constexpr std::uint64_t kLargestKeptFile = 64u << 20;

// The cache's record of one file: the entry it was made from and the summary.
struct CachedFile {
  std::uint64_t size = 0;
  std::uint64_t identity = 0;
  std::int64_t modified = 0;
  RecordingSummary summary;
  bool operator==(const CachedFile&) const = default;
};
using SummaryCache = std::map<std::string, CachedFile>;  // by file name

// The cache's text, and back; a cache that does not read whole (damaged, or of another
// version of the program, whose replays may differ) is empty.
std::string cacheText(const SummaryCache& cache, std::string_view version);
SummaryCache parseCache(std::string_view text, std::string_view version);

// One row of the table.
struct KeptRow {
  int rank = 0;
  std::string name;  // the file's name in the folder
  std::string path;  // its whole path
  int game = 0;      // 1 for the file's first game
  KeptGame played;
  std::uint32_t startTick = 0;
  std::string version;
  std::chrono::sys_seconds when{};  // the game's first frame, in UTC
};

struct KeptFolder {
  std::vector<KeptRow> rows;  // best first: score, then the earlier game, then file, game
  // Files the table could not read, one line each (what is wrong with which file).
  std::vector<std::string> skipped;
  // Every recording read, by name, with its start.
  struct File {
    RecordingSummary summary;
    std::chrono::sys_seconds start{};
    bool ours = false;  // named as the program names them
  };
  std::map<std::string, File> files;
  // Files named as the program names them that are no script only because their last line
  // was cut off (a power cut while it was written): the keeper mends them.
  std::vector<std::string> torn;
};

struct KeptListingOptions {
  std::string folder;     // the games folder
  std::string cachePath;  // the cache file; empty for none
  std::string version;    // the program's, which the cache is kept for
  // A file whose games are known better than its replay so far tells (the run writing it).
  std::optional<std::pair<std::string, RecordingSummary>> current;
};

// Lists the games of every recording in the folder, best first, and brings the cache up to
// date. A folder that cannot be read is the reason.
std::variant<KeptFolder, Status> listKeptGames(const KeptListingOptions& options);

// The files the keep rule removes: of the files the program named, read whole and not
// `spare`, those that hold none of the best `keep` games and are not among the latest `keep`
// files. Unreadable files are never among them.
std::vector<std::string> filesNotKept(const KeptFolder& folder, int keep, std::string_view spare);

// The table as --scores prints it: a heading and one line a game, or with `json` one JSON
// object a line with rank, score, ticks, game, start_tick, when, file, cut_short and version.
std::string keptTableText(const KeptFolder& folder, bool json);

// ISO 8601 in local time with its offset, "2026-12-25T12:35:01+01:00".
std::string localTimeText(std::chrono::sys_seconds when);

}  // namespace ringhunt
