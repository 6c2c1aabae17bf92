// The script reader on any bytes: a script it accepts reads back the same from its own
// rewriting; a script it refuses names a line of the text and says what is wrong in one line;
// the stream reader agrees with the reader of a whole text in every case.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <variant>

#include "formats/script.h"

namespace {

// abort() makes a failed check a crash the fuzzer reports and, unlike assert, still acts in a
// build with NDEBUG.
void require(bool condition) {
  if (!condition) std::abort();
}

// Counts a last line that has no line feed too: "a\nb" gives 2, "a\n" gives 1 and an empty text 0.
std::uint64_t lineCount(std::string_view text) {
  std::uint64_t lines = 0;
  for (std::size_t start = 0; start < text.size(); ++lines) {
    const std::size_t feed = text.find('\n', start);
    start = feed == std::string_view::npos ? text.size() : feed + 1;
  }
  return lines;
}

// The heading is written only where the script has a start tick, so that a script without one
// doesn't come back with tick 0 and compare as different.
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

// The sizes are compared first, which keeps b.events[i] in range in the loop.
bool sameScript(const ringhunt::Script& a, const ringhunt::Script& b) {
  if (a.startTick != b.startTick || a.events.size() != b.events.size()) return false;
  for (std::size_t i = 0; i < a.events.size(); ++i) {
    if (a.events[i].tick != b.events[i].tick || !(a.events[i].key == b.events[i].key)) return false;
  }
  return true;
}

}  // namespace

// The stream reader over the same bytes, in memory.
void requireStreamAgrees(std::string_view text,
                         const std::variant<ringhunt::Script, ringhunt::Status>& whole) {
  // fmemopen takes a writable buffer, which a string_view can't give. The copy must outlive the
  // stream reading from it.
  std::string copy(text);
  std::FILE* in =
      copy.empty() ? std::fopen("/dev/null", "rb") : fmemopen(copy.data(), copy.size(), "rb");
  require(in != nullptr);
  const auto streamed = ringhunt::readScript(in);
  std::fclose(in);
  // A refusal must match in both line and reason, so an error found at another point of the stream
  // counts as a disagreement.
  if (const auto* error = std::get_if<ringhunt::Status>(&whole)) {
    const auto* streamError = std::get_if<ringhunt::Status>(&streamed);
    require(streamError != nullptr && streamError->line == error->line &&
            streamError->reason == error->reason);
  } else {
    const auto* script = std::get_if<ringhunt::Script>(&streamed);
    require(script != nullptr && sameScript(*script, std::get<ringhunt::Script>(whole)));
  }
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto parsed = ringhunt::parseScript(text);
  requireStreamAgrees(text, parsed);
  if (const auto* error = std::get_if<ringhunt::Status>(&parsed)) {
    // For an empty text lineCount is 0 and no line can satisfy both bounds, so this also demands
    // that an empty script is accepted.
    require(error->line >= 1 && error->line <= lineCount(text));
    require(!error->reason.empty());
    // Printable ASCII only, which rules out a line feed and so holds the reason to one line.
    for (char c : error->reason) require(c >= 32 && c <= 126);
    return 0;
  }
  const auto& script = std::get<ringhunt::Script>(parsed);
  require(!script.startTick || *script.startTick <= ringhunt::kLastStartTick);
  std::uint32_t last = 0;
  for (const ringhunt::ScriptEvent& event : script.events) {
    // Ticks may repeat but not go back: 5, 5, 9 passes and 5, 4 aborts.
    require(event.tick >= last && event.tick <= ringhunt::kLastScriptTick);
    last = event.tick;
    // Each key is checked alone before the whole rewriting, so a token that doesn't read back
    // fails here first.
    require(ringhunt::parseKeyToken(ringhunt::keyToken(event.key)) == event.key);
  }
  const auto again = ringhunt::parseScript(rewrite(script));
  const auto* reread = std::get_if<ringhunt::Script>(&again);
  require(reread != nullptr && sameScript(*reread, script));
  return 0;
}
