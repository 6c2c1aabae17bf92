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

struct ScriptError {
  std::uint64_t line;  // 1-based
  std::string message;
};

// The stream could not be read; `reason` is the system's.
struct ScriptReadFailure {
  std::string reason;
};

std::variant<Script, ScriptError> parseScript(std::string_view text);

// The programs' one line on a script that is none, "NAME:LINE: what is wrong", and on one
// to play that could not be read, "cannot read recording 'NAME': why"; names shown as every
// message shows one (formats/quoted.h).
std::string scriptErrorLine(std::string_view name, const ScriptError& error);
std::string unreadableRecordingLine(std::string_view name, std::string_view reason);

// Reads `in` to its end, or to its first bad line. Memory exhaustion throws std::bad_alloc.
std::variant<Script, ScriptError, ScriptReadFailure> readScript(std::FILE* in);

// readScript on the file at `path`, or on `standardInput` when `path` is "-"; a file that
// cannot be opened is a ScriptReadFailure with the system's reason.
std::variant<Script, ScriptError, ScriptReadFailure> readScriptFile(const std::string& path,
                                                                    std::FILE* standardInput);

// A key token of the script ("6", "esc", "ctrl-c", "byte:28", "ext:75", "dead", "mod"), or
// nothing when `token` names no key.
std::optional<KeyDown> parseKeyToken(std::string_view token);

// The token that parseKeyToken reads back as `key` (used to write recordings).
std::string keyToken(const KeyDown& key);

// Decimal digits only (leading zeros allowed) with a value up to `maximum`.
std::optional<std::uint64_t> parseDecimal(std::string_view digits, std::uint64_t maximum);

}  // namespace ringhunt
