// The page's loop: one game after another on the web host as the page asks
// (hosts/web/page_controls.js), each recorded for the page, traced when its address says
// ?trace, or the playback of a recording the page opened.
#include "app/web_page.h"

#include <emscripten/emscripten.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "app/session.h"
#include "formats/file_names.h"
#include "formats/script.h"
#include "game/game_state.h"
#include "game/program.h"
#include "hosts/web/web_host.h"
#include "platform/quoted.h"
#include "platform/status.h"

// The page's side, in page_library.js.
extern "C" {
// The request waiting: 1 a new game, 2 a recording to play (its bytes and its name), 3 a
// recording that could not be read (the reason as its bytes, and its name), 4 the same and
// then a new game, 5 a recording to play or, should it be no script, a new game, 6 a new
// game at the start tick its bytes give in decimal (the day's game), 7 no game until the
// next request (the page's viewer holds the stage).
int ringhunt_page_request_kind();
int ringhunt_page_request_size();
int ringhunt_page_request_name_size();
// Copies the request's bytes to `bytes` (request_size of them) and its name, in UTF-8, to
// `name` (request_name_size), and forgets the request.
void ringhunt_page_take_request(char* bytes, char* name);
// One line on the page about the last request: why its recording is not played.
void ringhunt_page_notice(const char* text);
int ringhunt_page_tracing();
// A game starts: the playback of a recording or not, and the session, which the page hands
// back to ringhunt_web_closing_lines while the game runs.
void ringhunt_page_game_starting(int playback, std::uintptr_t session);
// `text`, `length` bytes: a line of the recording (kind 0) or of the trace (kind 1).
void ringhunt_page_line(int kind, const char* text, int length);
// The name ringhunt_web_file_name made.
void ringhunt_page_file_name(const char* name);
// A line that would close the recording (kind 0) or the trace (kind 1) were the game cut
// short now.
void ringhunt_page_closing_line(int kind, const char* text, int length);
// A game of the session is over (won or lost) at `score`; its end screen comes next.
void ringhunt_page_game_over(int score);
}

// The name the page gives a download of `kind`: 0 a recording (.txt), 1 a trace (.trace), 2
// a screenshot (.png), after the local time the page read (its month from 1), as the window
// names its screenshots.
extern "C" EMSCRIPTEN_KEEPALIVE void ringhunt_web_file_name(int kind, int year, int month, int day,
                                                            int hour, int minute, int second) {
  tm local{};
  local.tm_year = year - 1900;
  local.tm_mon = month - 1;
  local.tm_mday = day;
  local.tm_hour = hour;
  local.tm_min = minute;
  local.tm_sec = second;
  const std::string name = ringhunt::timeStampedName(local, kind == 0   ? ".txt"
                                                            : kind == 1 ? ".trace"
                                                                        : ".png");
  ringhunt_page_file_name(name.c_str());
}

// The page's call while a game runs (Save recording, Save trace, leaving the page): the
// lines that close what it saves as a game cut short where it stands. The game goes on.
extern "C" EMSCRIPTEN_KEEPALIVE void ringhunt_web_closing_lines(std::uintptr_t session) {
  const auto lines = reinterpret_cast<const ringhunt::Session*>(session)->closingLines();
  for (const std::string& line : lines.recording) {
    ringhunt_page_closing_line(0, line.data(), static_cast<int>(line.size()));
  }
  for (const std::string& line : lines.trace) {
    ringhunt_page_closing_line(1, line.data(), static_cast<int>(line.size()));
  }
}

namespace ringhunt {
namespace {

constexpr int kRecordingRequest = 2, kUnreadable = 3, kUnreadableThenNewGame = 4,
              kRecordingOrNewGame = 5, kStartTickRequest = 6, kStopRequest = 7;

void notice(const std::string& text) { ringhunt_page_notice(("ringhunt: " + text).c_str()); }

// The game the page asked for and the program has not yet started.
struct NextGame {
  bool wanted = false;
  bool stop = false;  // the game in play ends, and none follows until the next request
  std::optional<Script> recording;
  std::optional<std::uint32_t> startTick;  // a new game's, when the page names one
};

// Takes the page's request into `next`; a recording that is no script, or that could not be
// read, is refused on the page in the line the window's --play gives, and changes nothing
// (or, asked so, starts a fresh game: ?play's recording, when the page has no game yet).
bool takeRequest(NextGame& next) {
  const int kind = ringhunt_page_request_kind();
  std::string bytes(static_cast<std::size_t>(ringhunt_page_request_size()), '\0');
  std::string name(static_cast<std::size_t>(ringhunt_page_request_name_size()), '\0');
  ringhunt_page_take_request(bytes.data(), name.data());
  if (kind == kStopRequest) {
    next.stop = true;
    return true;
  }
  if (kind == kUnreadable || kind == kUnreadableThenNewGame) {
    notice(describe(Status::failed("read recording", name, printable(bytes), 2)));
    if (kind == kUnreadable) return false;
  }
  std::optional<Script> recording;
  if (kind == kRecordingRequest || kind == kRecordingOrNewGame) {
    auto parsed = parseScript(bytes);
    if (auto* bad = std::get_if<Status>(&parsed)) {
      bad->path = name;
      notice(describe(*bad));
      if (kind == kRecordingRequest) return false;
    } else {
      recording = std::move(std::get<Script>(parsed));
    }
  }
  std::optional<std::uint32_t> startTick;
  if (kind == kStartTickRequest) {
    const auto tick = parseDecimal(bytes, kLastStartTick);
    if (!tick) return false;
    startTick = static_cast<std::uint32_t>(*tick);
  }
  next.wanted = true;
  next.recording = std::move(recording);
  next.startTick = startTick;
  return true;
}

// Tells the page the moment each game ends, so that it keeps the game at once and says its
// rank while the end screen shows.
class GameEnds final : public GameObserver {
 public:
  void frameEnded(const GameState& state, FrameOutcome outcome, const Screen&) override {
    if (outcome != FrameOutcome::kContinue) ringhunt_page_game_over(state.score);
  }
};

void pageLine(int kind, std::string_view line) {
  ringhunt_page_line(kind, line.data(), static_cast<int>(line.size()));
}

}  // namespace

int playOnPage(std::function<void(Layer&, GameObserver&)> program) {
  WebHost host;
  NextGame next;
  GameEnds gameEnds;
  host.onPageRequest([&next] { return takeRequest(next); });
  for (;;) {
    next.stop = false;
    if (!next.wanted) {
      host.awaitPageRequest();
      if (!takeRequest(next) || !next.wanted) continue;
    }
    next.wanted = false;
    SessionExtras extras;
    extras.program = program;
    extras.recordingLine = [](std::string_view line) { pageLine(0, line); };
    extras.observer = &gameEnds;
    if (ringhunt_page_tracing() != 0) {
      extras.traceLine = [](std::string_view line) { pageLine(1, line); };
    }
    std::optional<std::uint32_t> startTick = next.startTick;
    next.startTick.reset();
    if (next.recording) {
      startTick = next.recording->startTick.value_or(0);
      extras.playback.emplace(std::move(next.recording->events));
      next.recording.reset();
    }
    host.startAtTick(startTick);
    const bool playback = extras.playback.has_value();
    int status = 1;
    try {
      Session session(host, std::move(extras));
      ringhunt_page_game_starting(playback ? 1 : 0, reinterpret_cast<std::uintptr_t>(&session));
      status = session.run();
    } catch (const std::exception& error) {
      std::fprintf(stderr, "ringhunt: %s\n", error.what());
    }
    // A game the page ended for another goes straight on to that one; one it stopped ends
    // without a word, as the page shows something else.
    if ((next.wanted || next.stop) && status == 0) {
      host.closeDisplay();
      continue;
    }
    host.finish(status);
    if (status != 0) return status;
  }
}

}  // namespace ringhunt
