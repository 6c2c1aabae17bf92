// What a recording holds, from its replay in virtual time: how many games it plays, to which
// score and for how long, and where its replay stops. No system call is made here, so the
// window's table of kept games and the page's tools module give the same figures; the rank
// line said after a game is here for the same reason.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/status.h"

namespace ringhunt {

// One game of a recording, as its replay plays it.
struct KeptGame {
  std::uint64_t firstTick = 0;  // the tick of its first frame, since program start
  std::uint64_t ticks = 0;      // from its first frame to its end (or the file's)
  int score = 0;                // the score it reached
  bool cutShort = false;        // the file ends during the game
  bool operator==(const KeptGame&) const = default;
};

// What the replay of one recording found.
struct RecordingSummary {
  std::uint32_t startTick = 0;
  std::string version;  // the header's "version V", empty without one
  std::vector<KeptGame> games;
  // The tick the replay stopped at: the program's end, else the tick its cut-short line
  // names, else the tick after its last key, the last the file proves.
  std::uint64_t stopTick = 0;
  bool ended = false;   // the program ended in the replay
  bool closed = false;  // ended, or the file says where it was cut short
  bool operator==(const RecordingSummary&) const = default;
};

struct Script;

// The tick a recording proves, where its replay stops unless the program ends first: its
// "# cut short at tick T", else the tick after its last key.
std::uint64_t provedTick(std::string_view text, const Script& script);

// Replays `text` (a key script) to its end or the tick it proves; the one-line reason when
// it is no script.
std::variant<RecordingSummary, Status> summarizeRecording(std::string_view text);

// The rank as the end of a game tells it: "Your best game yet" or "3rd of your 57 games".
std::string rankMessage(int rank, std::size_t games);

// The whole line after a game: "1 point: Your best game yet", "92 points: 3rd of your 57 games".
std::string rankLine(int score, int rank, std::size_t games);

// "1 point", "92 points".
std::string pointsText(int score);

}  // namespace ringhunt
