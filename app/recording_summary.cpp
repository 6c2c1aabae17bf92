// The replay of a recording on the scripted host, with an observer that notes where each
// game starts and ends, and the rank line.
#include "app/recording_summary.h"

#include <algorithm>
#include <optional>

#include "formats/script.h"
#include "game/program.h"
#include "hosts/scripted/scripted_host.h"
#include "platform/layer.h"

namespace ringhunt {
namespace {

// Plays a recording's keys through the real program on a scripted host and reports the games it
// saw, then words a score and rank for the player. summarizeRecording parses the text, works out
// the tick at which to stop, and runs the program with GamesSeen watching. The run ends either by
// returning or by TickLimitReached, and that decides how games still open are closed.
constexpr std::string_view kCutShortLine = "# cut short at tick ";
constexpr std::string_view kVersionMark = ", version ";

// Notes each game's first frame, its last and its score as the replay goes.
class GamesSeen final : public GameObserver {
 public:
  explicit GamesSeen(const ScriptedHost& host) : host_(host) {}
  void gameStarted(const GameState&, const Screen&) override {
    // A game counts as cut short until a frame ends it, so one still marked after the run was open
    // when the run stopped.
    games.push_back({host_.ticks(), 0, 0, true});
  }
  void frameEnded(const GameState& state, FrameOutcome outcome, const Screen&) override {
    // Relies on gameStarted having come first, as there is otherwise no last game. Score and
    // length are overwritten at each frame, so the last frame's figures stay.
    KeptGame& game = games.back();
    game.score = state.score;
    game.ticks = host_.ticks() - game.firstTick;
    if (outcome != FrameOutcome::kContinue) game.cutShort = false;
  }
  std::vector<KeptGame> games;

 private:
  const ScriptedHost& host_;
};

// The tick of the file's last "# cut short at tick T" line.
std::optional<std::uint64_t> cutShortTick(std::string_view text) {
  std::optional<std::uint64_t> found;
  for (std::size_t at = text.find(kCutShortLine); at != std::string_view::npos;
       at = text.find(kCutShortLine, at + 1)) {
    // The words count just at the start of a line, not inside another comment.
    if (at != 0 && text[at - 1] != '\n') continue;
    std::string_view digits = text.substr(at + kCutShortLine.size());
    digits = digits.substr(0, std::min(digits.find_first_of("\r\n"), digits.size()));
    if (auto tick = parseDecimal(digits, kLastScriptTick + 1ull)) found = *tick;
  }
  return found;
}

std::string headerVersion(std::string_view text) {
  // The version runs to the next comma or line end: ", version 1.4, more" gives "1.4". Other first
  // lines give an empty version.
  const std::string_view first = text.substr(0, text.find('\n'));
  if (!first.starts_with(kRecordingHeaderStart)) return {};
  const std::size_t mark = first.find(kVersionMark);
  if (mark == std::string_view::npos) return {};
  std::string_view version = first.substr(mark + kVersionMark.size());
  version = version.substr(0, std::min(version.find_first_of(",\r"), version.size()));
  return std::string(version);
}

}  // namespace

std::uint64_t provedTick(std::string_view text, const Script& script) {
  if (const auto cut = cutShortTick(text)) return *cut;
  // With the last key at tick 500 the limit is 501, so that key's tick is still played; without
  // keys it is 1.
  return script.events.empty() ? 1 : script.events.back().tick + 1ull;
}

std::variant<RecordingSummary, Status> summarizeRecording(std::string_view text) {
  auto parsed = parseScript(text);
  if (auto* bad = std::get_if<Status>(&parsed)) {
    return Status::message("line " + std::to_string(bad->line) + ": " + bad->reason, 1);
  }
  Script& script = std::get<Script>(parsed);
  RecordingSummary summary;
  summary.startTick = script.startTick.value_or(0);
  summary.version = headerVersion(text);
  const std::optional<std::uint64_t> cut = cutShortTick(text);
  // Taken before the next line moves the events away, as provedTick reads the last of them.
  const std::uint64_t limit = provedTick(text, script);
  ScriptedHost host(std::move(script.events), summary.startTick, limit);
  GamesSeen seen(host);
  std::optional<Layer> layer;
  try {
    runProgramToEnd(host, layer, seen);
    summary.ended = true;
    for (KeptGame& game : seen.games) {
      if (!game.cutShort) continue;
      // The player quit during the game: it lasted to the program's end.
      game.cutShort = false;
      game.ticks = host.ticks() - game.firstTick;
    }
  } catch (const TickLimitReached&) {
    for (KeptGame& game : seen.games) {
      // The game is counted up to the limit, not to its last finished frame: first frame at 120
      // and limit 501 give 381 ticks.
      if (game.cutShort) game.ticks = limit - game.firstTick;
    }
  }
  summary.stopTick = summary.ended ? host.ticks() : limit;
  summary.closed = summary.ended || cut.has_value();
  summary.games = std::move(seen.games);
  return summary;
}

std::string rankMessage(int rank, std::size_t games) {
  if (rank == 1) return "Your best game yet";
  const int lastTwo = rank % 100;
  const char* suffix = "th";
  // 11, 12 and 13 keep "th" in every hundred: 21st and 102nd, but 11th and 112th.
  if (lastTwo < 11 || lastTwo > 13) {
    if (rank % 10 == 1) suffix = "st";
    if (rank % 10 == 2) suffix = "nd";
    if (rank % 10 == 3) suffix = "rd";
  }
  return std::to_string(rank) + suffix + " of your " + std::to_string(games) + " games";
}

std::string pointsText(int score) {
  // Just 1 is singular, so a score of 0 reads "0 points".
  return std::to_string(score) + (score == 1 ? " point" : " points");
}

std::string rankLine(int score, int rank, std::size_t games) {
  return pointsText(score) + ": " + rankMessage(rank, games);
}

}  // namespace ringhunt
