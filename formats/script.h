// The key script of the replay tool: one event "TICK KEY" per line, comments, blank lines and
// an optional recording header that names the start tick. The reader takes a stream a line
// at a time and stops at the first bad line, so a bad script is refused before anything runs
// without first being held whole in memory.
#pragma once
#include <cstdint>
#include <cstdio>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/keys.h"
#include "platform/status.h"

namespace ringhunt {

inline constexpr std::uint32_t kLastStartTick = 1573039;
inline constexpr std::uint32_t kLastScriptTick = 2147483647;
// How a recording's first line begins; " N" follows, N its start tick, then the line's end
// or "," and more (formats/recording.h writes it, the reader takes the tick from it).
inline constexpr std::string_view kRecordingHeaderStart = "# ringhunt recording, start tick";
// The longest line, without its line feed and the carriage return before it.
inline constexpr std::size_t kLongestScriptLine = 65536;

struct ScriptEvent {
  std::uint32_t tick;  // ticks since program start
  KeyDown key;
};

// Blocks of events rather than one array, so that millions of them grow without a copy
// of them all at each doubling.
using ScriptEvents = std::deque<ScriptEvent>;

// Hands `keys` the events from `next` on whose tick is `tick` or earlier, in file order, and
// moves `next` past them; true when it handed over any.
bool deliverDue(const ScriptEvents& events, std::size_t& next, std::uint64_t tick, KeySink& keys);

struct Script {
  std::optional<std::uint32_t> startTick;  // from the recording header
  ScriptEvents events;                     // ticks never decrease
};

// A bad line is a Status::Kind::kBadLine (its `line` 1-based, its reason what is wrong); a
// stream that cannot be read is "read script" with the system's reason. Both end a program
// with status 2.
std::variant<Script, Status> parseScript(std::string_view text);

// Reads `in` to its end, or to its first bad line. Memory exhaustion throws std::bad_alloc.
// The failure names no file.
std::variant<Script, Status> readScript(std::FILE* in);

// readScript on the file at `path`, or on `standardInput` when `path` is "-", the failure
// naming it (inputName); a file that cannot be opened is a "read script" failure.
std::variant<Script, Status> readScriptFile(const std::string& path, std::FILE* standardInput);

// A key token of the script ("6", "esc", "ctrl-c", "byte:28", "ext:75", "dead", "mod"), or
// nothing when `token` names no key.
std::optional<KeyDown> parseKeyToken(std::string_view token);

// The token that parseKeyToken reads back as `key` (used to write recordings).
std::string keyToken(const KeyDown& key);

// Decimal digits only (leading zeros allowed) with a value up to `maximum`.
std::optional<std::uint64_t> parseDecimal(std::string_view digits, std::uint64_t maximum);

}  // namespace ringhunt
