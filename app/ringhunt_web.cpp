// ringhunt in a browser page: the same program as in the window, on the web host, one game
// after another as the page asks (hosts/web/page_controls.js), each recorded for the page,
// traced when its address says ?trace, or the playback of a recording the page opened.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "app/session.h"
#include "formats/script.h"
#include "hosts/web/web_host.h"

// The page's side, in page_library.js.
extern "C" {
// The request waiting: 1 a new game, 2 a recording to play, whose bytes it also holds, 3 a
// new game at the start tick its bytes give in decimal.
int ringhunt_page_request_kind();
int ringhunt_page_request_size();
// The name of the request's file in UTF-8, without its end: its length, then the bytes
// copied to `name` (name_size of them and a zero).
int ringhunt_page_request_name_size();
void ringhunt_page_copy_request_name(char* name, int size);
// Copies the request's bytes to `bytes` (request_size of them) and forgets the request.
void ringhunt_page_take_request(char* bytes);
// The recording asked for is not a script: `line` says so, as the programs would.
void ringhunt_page_refuse(const char* line);
int ringhunt_page_tracing();
void ringhunt_page_game_starting(int playback);
// `text`, `length` bytes: a line of the recording (kind 0) or of the trace (kind 1).
void ringhunt_page_line(int kind, const char* text, int length);
}

namespace ringhunt {
namespace {

constexpr int kRecordingRequest = 2;
constexpr int kStartTickRequest = 3;

// The game the page asked for and the program has not yet started.
struct NextGame {
  bool wanted = false;
  std::optional<Script> recording;
  std::optional<std::uint32_t> startTick;  // a new game's, when the page names one
};

// Takes the page's request into `next`; a recording that is no script is refused on the
// page and changes nothing.
bool takeRequest(NextGame& next) {
  const int kind = ringhunt_page_request_kind();
  const int nameSize = ringhunt_page_request_name_size();
  std::string name(static_cast<std::size_t>(nameSize) + 1, '\0');
  ringhunt_page_copy_request_name(name.data(), nameSize);
  name.resize(static_cast<std::size_t>(nameSize));
  std::string bytes(static_cast<std::size_t>(ringhunt_page_request_size()), '\0');
  ringhunt_page_take_request(bytes.data());
  std::optional<Script> recording;
  if (kind == kRecordingRequest) {
    auto parsed = parseScript(bytes);
    if (auto* bad = std::get_if<Status>(&parsed)) {
      bad->path = name;
      ringhunt_page_refuse(reportLine("ringhunt", *bad).c_str());
      return false;
    }
    recording = std::move(std::get<Script>(parsed));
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

void pageLine(int kind, std::string_view line) {
  ringhunt_page_line(kind, line.data(), static_cast<int>(line.size()));
}

int playOnPage() {
  WebHost host;
  NextGame next;
  host.onPageRequest([&next] { return takeRequest(next); });
  for (;;) {
    if (!next.wanted) {
      host.awaitPageRequest();
      if (!takeRequest(next)) continue;
    }
    next.wanted = false;
    SessionExtras extras;
    extras.recordingLine = [](std::string_view line) { pageLine(0, line); };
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
    ringhunt_page_game_starting(extras.playback ? 1 : 0);
    int status = 1;
    try {
      status = runSession(host, std::move(extras));
    } catch (const std::exception& error) {
      std::fprintf(stderr, "ringhunt: %s\n", error.what());
    }
    // A game the page ended for another goes straight on to that one.
    if (next.wanted && status == 0) {
      host.closeDisplay();
      continue;
    }
    host.finish(status);
    if (status != 0) return status;
  }
}

}  // namespace
}  // namespace ringhunt

int main() { return ringhunt::playOnPage(); }
