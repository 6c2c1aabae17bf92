// The script reader on any bytes: a script it accepts reads back the same from its own
// rewriting; a script it refuses names a line of the text and says what is wrong in one line.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <variant>

#include "formats/script.h"

namespace {

void require(bool condition) {
  if (!condition) std::abort();
}

int lineCount(std::string_view text) {
  int lines = 0;
  for (std::size_t start = 0; start < text.size(); ++lines) {
    const std::size_t feed = text.find('\n', start);
    start = feed == std::string_view::npos ? text.size() : feed + 1;
  }
  return lines;
}

std::string rewrite(const ringhunt::Script& script) {
  std::string text;
  if (script.startTick) {
    text += "# ringhunt recording, start tick " + std::to_string(*script.startTick) + "\n";
  }
  for (const ringhunt::ScriptEvent& event : script.events) {
    text += std::to_string(event.tick) + " " + ringhunt::keyToken(event.key) + "\n";
  }
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto parsed = ringhunt::parseScript(text);
  if (const auto* error = std::get_if<ringhunt::ScriptError>(&parsed)) {
    require(error->line >= 1 && error->line <= lineCount(text));
    require(!error->message.empty());
    for (char c : error->message) require(c >= 32 && c <= 126);
    return 0;
  }
  const auto& script = std::get<ringhunt::Script>(parsed);
  require(!script.startTick || *script.startTick <= ringhunt::kLastStartTick);
  std::uint32_t last = 0;
  for (const ringhunt::ScriptEvent& event : script.events) {
    require(event.tick >= last && event.tick <= ringhunt::kLastScriptTick);
    last = event.tick;
    require(ringhunt::parseKeyToken(ringhunt::keyToken(event.key)) == event.key);
  }
  const auto again = ringhunt::parseScript(rewrite(script));
  const auto* reread = std::get_if<ringhunt::Script>(&again);
  require(reread != nullptr && reread->startTick == script.startTick);
  require(reread->events.size() == script.events.size());
  for (std::size_t i = 0; i < script.events.size(); ++i) {
    require(reread->events[i].tick == script.events[i].tick);
    require(reread->events[i].key == script.events[i].key);
  }
  return 0;
}
