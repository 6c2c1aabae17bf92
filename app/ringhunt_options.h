// The command line of ringhunt: its table of options, its --help text and the settings they
// fill. A new option is one more row in ringhunt_options.cpp and, if needed, a field here.
#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "app/command_line.h"
#include "formats/output_file.h"

namespace ringhunt {

// The largest --scale.
inline constexpr int kMaxScale = 16;
// The largest --keep.
inline constexpr int kMaxKeep = 100000;

// The program's own settings; each host maps those it has a use for.
struct RinghuntSettings {
  bool fullscreen = false;
  // The picture is `scale` times 320 x 240, 1 to kMaxScale; 0 lets the host pick.
  int scale = 0;
  // The cursor keys steer as the keypad's 8, 2, 4 and 6 instead of giving their scan codes.
  bool arrowKeysSteer = false;
  // Start at the day's start tick (UTC), the daily game's.
  bool daily = false;
  // The rules clock's tick of day at start (with --play); by default the recording's.
  std::optional<std::uint32_t> startTick;
  // The session's files: a recording to write, a trace to write, a recording to play.
  std::optional<std::string> recordPath, tracePath, playPath;
  // --submit URL: send the game named by the one operand to the board at URL, under --name.
  std::optional<std::string> submitUrl, submitName, submitGame;
  // Whether files the session writes may replace existing ones (--force).
  ExistingFile existingFiles = ExistingFile::kRefuseRegular;
  // Every session is kept in the games folder unless --no-keep; --keep N sets how many of
  // the best games and of the latest files stay.
  bool keepGames = true;
  int keep = 100;
  // --scores prints the table of kept games (as JSON lines with --json) and plays nothing.
  bool scores = false;
  // --watch: a recording to watch with the viewer's controls, "best", "last" or a link.
  std::optional<std::string> watch;
  bool json = false;
  bool help = false;
  bool version = false;
};

std::span<const OptionRow<RinghuntSettings>> ringhuntOptionRows();

// The settings of `args` (without the program name), or the usage error in one line.
std::variant<RinghuntSettings, Status> parseRinghuntCommandLine(
    const std::vector<std::string>& args);

// The whole --help text, its usage line first.
std::string ringhuntHelp();

}  // namespace ringhunt
