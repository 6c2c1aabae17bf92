// Reading key scripts: the line rules, the header and the key tokens.
#include "formats/script.h"

#include <array>

namespace ringhunt {
namespace {

struct NamedKey {
  std::string_view name;
  std::uint8_t code;
};
constexpr std::array<NamedKey, 5> kNamedKeys{
    {{"space", 32}, {"esc", 27}, {"enter", 13}, {"tab", 9}, {"backspace", 8}}};

constexpr std::string_view kHeader = "# ringhunt recording, start tick ";

bool isBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view trimBlanks(std::string_view s) {
  while (!s.empty() && isBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && isBlank(s.back())) s.remove_suffix(1);
  return s;
}

// The recording header's tick, when `line` is such a header.
std::optional<std::string_view> headerDigits(std::string_view line) {
  if (!line.starts_with(kHeader)) return std::nullopt;
  std::string_view rest = line.substr(kHeader.size());
  std::size_t end = 0;
  while (end < rest.size() && rest[end] >= '0' && rest[end] <= '9') ++end;
  if (end == 0) return std::nullopt;
  if (end < rest.size() && rest[end] != ',') return std::nullopt;
  return rest.substr(0, end);
}

}  // namespace

std::optional<std::uint64_t> parseDecimal(std::string_view digits, std::uint64_t maximum) {
  if (digits.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    const auto digit = static_cast<std::uint64_t>(c - '0');
    // Checked before the step, so that no value wraps past 2^64 back into range.
    if (digit > maximum || value > (maximum - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  return value;
}

std::optional<KeyDown> parseKeyToken(std::string_view token) {
  if (token.size() == 1) {
    const auto c = static_cast<unsigned char>(token[0]);
    if (c >= 33 && c <= 126) return KeyDown::of(KeyString::byte(c));
    return std::nullopt;
  }
  for (const NamedKey& named : kNamedKeys) {
    if (token == named.name) return KeyDown::of(KeyString::byte(named.code));
  }
  if (token.size() == 6 && token.starts_with("ctrl-") && token[5] >= 'a' && token[5] <= 'z') {
    return KeyDown::of(KeyString::byte(static_cast<std::uint8_t>(token[5] - 'a' + 1)));
  }
  const auto numbered = [&](std::string_view prefix) -> std::optional<std::uint8_t> {
    if (!token.starts_with(prefix)) return std::nullopt;
    const auto value = parseDecimal(token.substr(prefix.size()), 255);
    if (!value || *value == 0) return std::nullopt;
    return static_cast<std::uint8_t>(*value);
  };
  if (auto code = numbered("byte:")) return KeyDown::of(KeyString::byte(*code));
  if (auto code = numbered("ext:")) return KeyDown::of(KeyString::extended(*code));
  if (token == "dead") return KeyDown::dead();
  if (token == "mod") return KeyDown::modifier();
  return std::nullopt;
}

std::string keyToken(const KeyDown& key) {
  switch (key.kind) {
    case KeyDown::Kind::kDead:
      return "dead";
    case KeyDown::Kind::kModifier:
      return "mod";
    case KeyDown::Kind::kKey:
      break;
  }
  if (key.key.length == 2) return "ext:" + std::to_string(key.key.bytes[1]);
  const std::uint8_t code = key.key.bytes[0];
  if (code >= 33 && code <= 126) return std::string(1, static_cast<char>(code));
  for (const NamedKey& named : kNamedKeys) {
    if (named.code == code) return std::string(named.name);
  }
  if (code >= 1 && code <= 26) return std::string("ctrl-") + static_cast<char>('a' + code - 1);
  return "byte:" + std::to_string(code);
}

std::variant<Script, ScriptError> parseScript(std::string_view text) {
  Script script;
  int lineNumber = 0;
  std::uint32_t lastTick = 0;
  while (!text.empty()) {
    ++lineNumber;
    const std::size_t feed = text.find('\n');
    std::string_view line = text.substr(0, feed);
    text = feed == std::string_view::npos ? std::string_view{} : text.substr(feed + 1);
    if (feed != std::string_view::npos && line.ends_with('\r')) line.remove_suffix(1);

    const std::string_view content = trimBlanks(line);
    if (content.starts_with('#')) {
      if (lineNumber == 1) {
        if (auto digits = headerDigits(line)) {
          const auto tick = parseDecimal(*digits, kLastStartTick);
          if (!tick) {
            return ScriptError{lineNumber, "the recording header's start tick is above " +
                                               std::to_string(kLastStartTick)};
          }
          script.startTick = static_cast<std::uint32_t>(*tick);
        }
      }
      continue;
    }
    for (char c : line) {
      const auto byte = static_cast<unsigned char>(c);
      if ((byte < 32 && byte != '\t') || byte > 126) {
        return ScriptError{lineNumber, "a control character or a byte above 126 (code " +
                                           std::to_string(byte) + ")"};
      }
    }
    if (content.empty()) continue;

    std::size_t split = 0;
    while (split < content.size() && !isBlank(content[split])) ++split;
    const std::string_view tickField = content.substr(0, split);
    const std::string_view keyField = trimBlanks(content.substr(split));
    if (keyField.empty()) {
      return ScriptError{lineNumber, "an event needs two fields, TICK KEY"};
    }
    for (char c : keyField) {
      if (isBlank(c)) return ScriptError{lineNumber, "an event has exactly two fields, TICK KEY"};
    }
    const auto tick = parseDecimal(tickField, kLastScriptTick);
    if (!tick) {
      return ScriptError{lineNumber, "the tick '" + std::string(tickField) +
                                         "' is not decimal digits up to " +
                                         std::to_string(kLastScriptTick)};
    }
    if (*tick < lastTick) {
      return ScriptError{lineNumber, "tick " + std::to_string(*tick) + " comes after tick " +
                                         std::to_string(lastTick)};
    }
    const auto key = parseKeyToken(keyField);
    if (!key) return ScriptError{lineNumber, "unknown key '" + std::string(keyField) + "'"};
    lastTick = static_cast<std::uint32_t>(*tick);
    script.events.push_back({lastTick, *key});
  }
  return script;
}

}  // namespace ringhunt
