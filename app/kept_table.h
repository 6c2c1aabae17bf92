// The table of kept games as the window and the page both make it, from recordings already
// summarised: the rows' order and ranks, the keep rule, a game's length and a kept file's
// name. No system call is made here, so the page's tools give the window's table.
#pragma once
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/recording_summary.h"

namespace ringhunt {

// The whole seconds a number of ticks lasts, 65536 / 1193182 s each.
std::int64_t tickSeconds(std::uint64_t ticks);

// The game's length as m:ss (h:mm:ss from an hour on).
std::string gameLength(std::uint64_t ticks);

// A kept file's name: the run's start in UTC, "20261225T113501Z.script", with "-2", "-3"
// before ".script" for later attempts in the same second.
std::string keptFileName(std::chrono::sys_seconds start, int attempt);
// The start a kept file's name gives, or nullopt for a name the program did not make.
std::optional<std::chrono::sys_seconds> keptFileStart(std::string_view name);

// One recording that replays, as the table takes it.
struct TableFile {
  std::string_view name;  // compared byte by byte
  std::chrono::sys_seconds start{};
  std::span<const KeptGame> games;
  bool removable = true;  // the keep rule may remove it (a file the program named)
};

// One row of the table: game `game` of files[file].
struct TableRow {
  std::size_t file = 0;
  int game = 0;                     // 1 for the file's first
  int rank = 0;                     // 1 for the best
  std::chrono::sys_seconds when{};  // the game's first frame
};

// Every game of `files`, best first: the higher score, then the earlier game, then the
// file's name and the game's number; ranked from 1.
std::vector<TableRow> tableRows(std::span<const TableFile> files);

// The keep rule over `rows` (tableRows' of `files`): of the removable files other than
// `spare`, those that hold none of the best `keep` games and are not among the latest `keep`
// removable files (the later start first, then the later name). Their indices, by name.
std::vector<std::size_t> keepRuleRemoves(std::span<const TableFile> files,
                                         std::span<const TableRow> rows, int keep,
                                         std::optional<std::size_t> spare);

// `indices` in the order `before` gives, ties by index: the one sort behind every order of
// the table, which keeps the page's tools small.
void sortIndices(std::vector<std::size_t>& indices,
                 const std::function<bool(std::size_t, std::size_t)>& before);

}  // namespace ringhunt
