// The page's tools: a second WebAssembly module beside the page's program, built without
// Asyncify since it only runs in virtual time and never waits, and loaded by the page only
// when it needs one of them (hosts/web/page_tools.js). Each call takes the record the page
// made with ringhunt_tools_new, reads what the page put in its input and leaves its answer
// in its result: text (JSON for the summary and the kept games' table) or bytes. The viewer's film
// (Timeline), its controls and its picture, drawn as the game's host draws the game's, live in the
// record while a recording is watched.
#include <emscripten/emscripten.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "app/kept_table.h"
#include "app/page_records.h"
#include "app/recording_summary.h"
#include "formats/json_string.h"
#include "formats/link.h"
#include "formats/png_parts.h"
#include "formats/script.h"
#include "hosts/keyboard/scan_codes.h"
#include "hosts/viewer/timeline.h"
#include "hosts/viewer/viewer.h"
#include "hosts/web/page_picture.h"

namespace ringhunt {
namespace {

// A recording being watched: the film, the viewer's controls over it and its picture.
struct Watching {
  Watching(Script script, std::uint64_t provedTick)
      : timeline(std::move(script), provedTick), controls(timeline, 0) {}
  Timeline timeline;
  ViewerControls controls;
  PagePicture picture;
};

struct PageTools {
  std::string input;
  std::string result;
  std::unique_ptr<Watching> watching;
};

const char* markName(TimelineMark::Kind kind) {
  switch (kind) {
    case TimelineMark::Kind::kGameStart:
      return "start";
    case TimelineMark::Kind::kKill:
      return "kill";
    case TimelineMark::Kind::kDeath:
      return "death";
    case TimelineMark::Kind::kWin:
      return "win";
  }
  return "";
}

std::string filmJson(const Timeline& timeline, std::uint64_t from) {
  std::string json = "{\"end_tick\":" + std::to_string(timeline.endTick()) +
                     ",\"start_tick\":" + std::to_string(timeline.startTick()) +
                     ",\"from_tick\":" + std::to_string(from) +
                     ",\"ended\":" + (timeline.ended() ? "true" : "false") + ",\"marks\":[";
  bool first = true;
  for (const TimelineMark& mark : timeline.marks()) {
    if (!first) json += ',';
    first = false;
    json += std::string("{\"kind\":\"") + markName(mark.kind) +
            "\",\"tick\":" + std::to_string(mark.tick) +
            ",\"score\":" + std::to_string(mark.score) + "}";
  }
  return json + "]}";
}

// The viewer's keys as the page sends them.
std::optional<KeyString> viewerKey(int command) {
  switch (command) {
    case 1:
      return KeyString::byte(' ');  // pause, go on
    case 2:
      return KeyString::byte('.');  // one tick on
    case 3:
      return KeyString::byte('+');
    case 4:
      return KeyString::byte('-');
    case 5:
      return KeyString::extended(scan_code::kHome);
    case 6:
      return KeyString::extended(scan_code::kPageDown);
    case 7:
      return KeyString::extended(scan_code::kPageUp);
    default:
      return std::nullopt;
  }
}

// Leaves `answer` as the result, or its failure's line; true for an answer.
bool answer(PageTools& tools, std::variant<std::string, Status> answer) {
  if (auto* failed = std::get_if<Status>(&answer)) {
    tools.result = std::move(failed->reason);
    return false;
  }
  tools.result = std::move(std::get<std::string>(answer));
  return true;
}

std::string summaryJson(const RecordingSummary& summary) {
  std::string json = "{\"games\":[";
  for (std::size_t i = 0; i < summary.games.size(); ++i) {
    const KeptGame& game = summary.games[i];
    if (i > 0) json += ',';
    json += "{\"game\":" + std::to_string(i + 1) + ",\"score\":" + std::to_string(game.score) +
            ",\"ticks\":" + std::to_string(game.ticks) +
            ",\"start_tick\":" + std::to_string(summary.startTick) +
            ",\"first_tick\":" + std::to_string(game.firstTick) +
            ",\"cut_short\":" + (game.cutShort ? "true" : "false") + "}";
  }
  return json + "],\"start_tick\":" + std::to_string(summary.startTick) +
         ",\"stop_tick\":" + std::to_string(summary.stopTick) +
         ",\"ended\":" + (summary.ended ? "true" : "false") +
         ",\"closed\":" + (summary.closed ? "true" : "false") +
         ",\"version\":" + jsonString(summary.version) + "}";
}

}  // namespace
}  // namespace ringhunt

using ringhunt::PageTools;

extern "C" {

EMSCRIPTEN_KEEPALIVE PageTools* ringhunt_tools_new() { return new PageTools; }

// Room for `size` bytes of input, which the page fills before its call.
EMSCRIPTEN_KEEPALIVE char* ringhunt_tools_input(PageTools* tools, int size) {
  tools->input.assign(static_cast<std::size_t>(size < 0 ? 0 : size), '\0');
  return tools->input.data();
}
EMSCRIPTEN_KEEPALIVE const char* ringhunt_tools_result(const PageTools* tools) {
  return tools->result.data();
}
EMSCRIPTEN_KEEPALIVE int ringhunt_tools_result_size(const PageTools* tools) {
  return static_cast<int>(tools->result.size());
}

// The input, a recording, summarised as JSON: {"games": [...], "start_tick": ...}, or
// {"error": "..."} when it is no script.
EMSCRIPTEN_KEEPALIVE void ringhunt_tools_summarize(PageTools* tools) {
  auto summary = ringhunt::summarizeRecording(tools->input);
  if (auto* bad = std::get_if<ringhunt::Status>(&summary)) {
    tools->result = "{\"error\":" + ringhunt::jsonString(bad->reason) + "}";
  } else {
    tools->result = ringhunt::summaryJson(std::get<ringhunt::RecordingSummary>(summary));
  }
}

EMSCRIPTEN_KEEPALIVE void ringhunt_tools_rank_message(PageTools* tools, int rank, double games) {
  tools->result = ringhunt::rankMessage(rank, games > 0 ? static_cast<std::size_t>(games) : 0);
}
EMSCRIPTEN_KEEPALIVE void ringhunt_tools_rank_line(PageTools* tools, int score, int rank,
                                                   double games) {
  tools->result = ringhunt::rankLine(score, rank, games > 0 ? static_cast<std::size_t>(games) : 0);
}

// The input, the page's kept records (app/page_records.h), as the table of their games:
// JSON {rows, unreadable, removed}, removed what the keep rule takes away with `keep`,
// never the record `spare` (-1 for none).
EMSCRIPTEN_KEEPALIVE void ringhunt_tools_kept_table(PageTools* tools, int keep, int spare) {
  const auto records = ringhunt::readPageRecords(tools->input);
  const auto spared = spare < 0 ? std::nullopt : std::optional(static_cast<std::size_t>(spare));
  tools->result = ringhunt::pageTableJson(records, ringhunt::pageTable(records, keep, spared));
}

// A new record's name for its start in whole seconds since 1970 (UTC) and its attempt in
// that second (1 the first); empty for a start no name can carry.
EMSCRIPTEN_KEEPALIVE void ringhunt_tools_kept_name(PageTools* tools, double start, int attempt) {
  tools->result.clear();
  if (!(start >= 0 && start <= static_cast<double>(ringhunt::kLatestRecordStart)) ||
      std::floor(start) != start) {
    return;
  }
  tools->result = ringhunt::keptFileName(
      std::chrono::sys_seconds(std::chrono::seconds(static_cast<std::int64_t>(start))), attempt);
}

// The input, a link or its fragment: 1 and the deflated bytes it carries, or 0 and why not.
EMSCRIPTEN_KEEPALIVE int ringhunt_tools_link_bytes(PageTools* tools) {
  return ringhunt::answer(*tools, ringhunt::deflatedOfLink(tools->input)) ? 1 : 0;
}
// The input, deflated bytes: 1 and the fragment "#r=...", or 0 and why not (too long).
EMSCRIPTEN_KEEPALIVE int ringhunt_tools_link_of_bytes(PageTools* tools) {
  return ringhunt::answer(*tools, ringhunt::linkOfDeflated(tools->input)) ? 1 : 0;
}
// The line of an inflating's failure: 0 damaged, 1 bytes after the recording, 2 too large.
EMSCRIPTEN_KEEPALIVE void ringhunt_tools_link_failure(PageTools* tools, int kind) {
  using ringhunt::LinkInflateFailure;
  const LinkInflateFailure failure = kind == 1   ? LinkInflateFailure::kBytesAfter
                                     : kind == 2 ? LinkInflateFailure::kTooLarge
                                                 : LinkInflateFailure::kDamaged;
  tools->result = ringhunt::linkInflateFailure(failure).reason;
}
EMSCRIPTEN_KEEPALIVE double ringhunt_tools_largest_linked_recording() {
  return static_cast<double>(ringhunt::kLargestLinkedRecording);
}
EMSCRIPTEN_KEEPALIVE double ringhunt_tools_longest_link_fragment() {
  return static_cast<double>(ringhunt::kLongestLinkFragment);
}

// ---- The viewer ------------------------------------------------------------------------

// The input, a recording, as a film to watch from the first frame of its game `game` (1 for
// the first; 0 its start): 1 and JSON {end_tick, start_tick, from_tick, ended, marks: [{kind,
// tick, score}]}, or 0 and the line that says why it is no recording.
EMSCRIPTEN_KEEPALIVE int ringhunt_tools_watch_open(PageTools* tools, int game) {
  tools->watching.reset();
  auto parsed = ringhunt::parseScript(tools->input);
  if (auto* bad = std::get_if<ringhunt::Status>(&parsed)) {
    tools->result = "line " + std::to_string(bad->line) + ": " + bad->reason;
    return 0;
  }
  auto& script = std::get<ringhunt::Script>(parsed);
  const std::uint64_t proved = ringhunt::provedTick(tools->input, script);
  tools->watching = std::make_unique<ringhunt::Watching>(std::move(script), proved);
  ringhunt::Watching& w = *tools->watching;
  std::uint64_t from = 0;
  int games = 0;
  for (const ringhunt::TimelineMark& mark : w.timeline.marks()) {
    if (mark.kind == ringhunt::TimelineMark::Kind::kGameStart && ++games == game) {
      from = mark.tick;
    }
  }
  w.controls.seek(from);
  tools->result = ringhunt::filmJson(w.timeline, from);
  return 1;
}

EMSCRIPTEN_KEEPALIVE void ringhunt_tools_watch_close(PageTools* tools) { tools->watching.reset(); }

// A key of the viewer's (1 Space, 2 one tick on, 3 faster, 4 slower, 5 Home, 6 PgDn, 7
// PgUp); Esc is the page's.
EMSCRIPTEN_KEEPALIVE void ringhunt_tools_watch_key(PageTools* tools, int command) {
  if (const auto key = ringhunt::viewerKey(command); key && tools->watching) {
    tools->watching->controls.key(*key);
  }
}
EMSCRIPTEN_KEEPALIVE void ringhunt_tools_watch_seek(PageTools* tools, double tick) {
  if (tools->watching) {
    tools->watching->controls.seek(tick > 0 ? static_cast<std::uint64_t>(tick) : 0);
  }
}
// `count` ticks of the page's clock passed.
EMSCRIPTEN_KEEPALIVE void ringhunt_tools_watch_ticks(PageTools* tools, int count) {
  for (int i = 0; i < count && tools->watching; ++i) tools->watching->controls.tickPassed();
}
EMSCRIPTEN_KEEPALIVE double ringhunt_tools_watch_tick(const PageTools* tools) {
  return tools->watching ? static_cast<double>(tools->watching->controls.tick()) : 0;
}
EMSCRIPTEN_KEEPALIVE int ringhunt_tools_watch_paused(const PageTools* tools) {
  return tools->watching && tools->watching->controls.paused() ? 1 : 0;
}
// The text beside the picture: "tick 1234  1:07  score 5  2x  paused".
EMSCRIPTEN_KEEPALIVE void ringhunt_tools_watch_status(PageTools* tools) {
  tools->result = tools->watching ? tools->watching->controls.status() : "";
}

// Draws the picture at the viewer's tick for a stage of that many device pixels: the number
// of picture rows' spans that changed (0 for none), which the page shows as it shows the
// game's.
EMSCRIPTEN_KEEPALIVE int ringhunt_tools_watch_draw(PageTools* tools, int stageWidth,
                                                   int stageHeight) {
  if (!tools->watching) return 0;
  ringhunt::Watching& w = *tools->watching;
  w.picture.fit(stageWidth, stageHeight);
  if (!w.picture.draw(w.timeline.pictureAt(w.controls.tick()))) return 0;
  return static_cast<int>(w.picture.spans().size() / 2);
}
EMSCRIPTEN_KEEPALIVE void ringhunt_tools_watch_redraw(PageTools* tools) {
  if (tools->watching) tools->watching->picture.invalidate();
}
EMSCRIPTEN_KEEPALIVE const std::uint32_t* ringhunt_tools_watch_screen(const PageTools* tools) {
  return tools->watching->picture.screenPixels();
}
EMSCRIPTEN_KEEPALIVE const std::uint32_t* ringhunt_tools_watch_picture(const PageTools* tools) {
  return tools->watching->picture.picturePixels();
}
EMSCRIPTEN_KEEPALIVE int ringhunt_tools_watch_width(const PageTools* tools) {
  return tools->watching->picture.width();
}
EMSCRIPTEN_KEEPALIVE int ringhunt_tools_watch_height(const PageTools* tools) {
  return tools->watching->picture.height();
}
EMSCRIPTEN_KEEPALIVE const int* ringhunt_tools_watch_spans(const PageTools* tools) {
  return tools->watching->picture.spans().data();
}

// The Screenshot button's rows of the picture shown, for the browser's deflate; then, the
// compressed rows as input, the PNG file around them. Both as the game's screenshots.
EMSCRIPTEN_KEEPALIVE void ringhunt_tools_watch_screenshot_rows(PageTools* tools) {
  tools->result.clear();
  if (!tools->watching) return;
  const auto rows = ringhunt::screenPngRows(tools->watching->picture.shownIndices(),
                                            ringhunt::kPageScreenshotBlock);
  tools->result.assign(rows.begin(), rows.end());
}
EMSCRIPTEN_KEEPALIVE void ringhunt_tools_watch_screenshot_file(PageTools* tools) {
  const auto file = ringhunt::screenPngAround(
      std::span(reinterpret_cast<const std::uint8_t*>(tools->input.data()), tools->input.size()),
      ringhunt::kPageScreenshotBlock);
  tools->result.assign(file.begin(), file.end());
}

}  // extern "C"
