// The page's tools: a second WebAssembly module beside the page's program, built without
// Asyncify since it only runs in virtual time and never waits, and loaded by the page only
// when it needs one of them (hosts/web/page_tools.js). Each call takes the record the page
// made with ringhunt_tools_new, reads what the page put in its input and leaves its answer
// in its result: text (JSON for the summary) or bytes.
#include <emscripten/emscripten.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "app/recording_summary.h"
#include "formats/json_string.h"
#include "formats/link.h"

namespace ringhunt {
namespace {

struct PageTools {
  std::string input;
  std::string result;
};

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

}  // extern "C"
