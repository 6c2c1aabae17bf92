// A recording played back in a session, on any script: the session's trace is the replay's
// of the same script, and what the session records replays to that trace again. Virtual
// time stands in for the window, bounded so that every run ends soon.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "app/session.h"
#include "formats/script.h"
#include "game/program.h"
#include "hosts/scripted/scripted_host.h"
#include "hosts/scripted/scripted_trace.h"
#include "hosts/session/live_trace.h"
#include "platform/layer.h"

namespace {

void require(bool condition) {
  if (!condition) std::abort();
}

constexpr std::uint64_t kMaxTicks = 2000;

// The replay tool's frame lines for `script`.
std::vector<std::string> replayFrames(const ringhunt::Script& script) {
  ringhunt::ScriptedHost host({script.events.begin(), script.events.end()},
                              script.startTick.value_or(0), kMaxTicks);
  std::vector<std::string> frames;
  ringhunt::TickCount count;
  ringhunt::LiveTrace trace(count, [&](std::string_view line) {
    if (line.starts_with("frame ")) frames.emplace_back(line);
  });
  std::optional<ringhunt::Layer> layer;
  ringhunt::runScriptedTrace(host, count, layer, trace);
  return frames;
}

struct Session {
  std::vector<std::string> frames;
  std::string recording;
};

// The script played back on a host in virtual time that has no keys of its own.
Session playBack(const ringhunt::Script& script) {
  ringhunt::ScriptedHost host({}, script.startTick.value_or(0), kMaxTicks);
  Session session;
  ringhunt::SessionExtras extras;
  extras.playback.emplace(script.events.begin(), script.events.end());
  extras.traceLine = [&](std::string_view line) {
    if (line.starts_with("frame ")) session.frames.emplace_back(line);
  };
  extras.recordingLine = [&](std::string_view line) {
    session.recording.append(line);
    session.recording.push_back('\n');
  };
  try {
    require(ringhunt::runSession(host, std::move(extras)) == 0);
  } catch (const ringhunt::TickLimitReached&) {
  }
  return session;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto parsed = ringhunt::parseScript(text);
  if (!std::holds_alternative<ringhunt::Script>(parsed)) return 0;
  const ringhunt::Script& script = std::get<ringhunt::Script>(parsed);
  const std::vector<std::string> replayed = replayFrames(script);
  const Session played = playBack(script);
  require(played.frames == replayed);
  auto recorded = ringhunt::parseScript(played.recording);
  require(std::holds_alternative<ringhunt::Script>(recorded));
  const ringhunt::Script& again = std::get<ringhunt::Script>(recorded);
  require(again.startTick == script.startTick.value_or(0));
  require(replayFrames(again) == replayed);
  return 0;
}
