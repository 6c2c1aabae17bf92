// The key script of the replay tool: one event "TICK KEY" per line, comments, blank lines and
// an optional recording header that names the start tick. Parsing reads the whole text
// first, so a bad script is refused before anything runs.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/keys.h"

namespace ringhunt {

inline constexpr std::uint32_t kLastStartTick = 1573039;
inline constexpr std::uint32_t kLastScriptTick = 2147483647;

struct ScriptEvent {
  std::uint32_t tick;  // ticks since program start
  KeyDown key;
};

struct Script {
  std::optional<std::uint32_t> startTick;  // from the recording header
  std::vector<ScriptEvent> events;         // ticks never decrease
};

struct ScriptError {
  int line;  // 1-based
  std::string message;
};

std::variant<Script, ScriptError> parseScript(std::string_view text);

// A key token of the script ("6", "esc", "ctrl-c", "byte:28", "ext:75", "dead", "mod"), or
// nothing when `token` names no key.
std::optional<KeyDown> parseKeyToken(std::string_view token);

// The token that parseKeyToken reads back as `key` (used to write recordings).
std::string keyToken(const KeyDown& key);

// Decimal digits only (leading zeros allowed) with a value up to `maximum`.
std::optional<std::uint64_t> parseDecimal(std::string_view digits, std::uint64_t maximum);

}  // namespace ringhunt
