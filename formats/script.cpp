// Reading key scripts: the line rules, the header and the key tokens.
#include "formats/script.h"

#include <array>
#include <cerrno>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/quoted.h"

namespace ringhunt {
namespace {

struct NamedKey {
  std::string_view name;
  std::uint8_t code;
};
constexpr std::array<NamedKey, 5> kNamedKeys{
    {{"space", 32}, {"esc", 27}, {"enter", 13}, {"tab", 9}, {"backspace", 8}}};

bool isBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view trimBlanks(std::string_view s) {
  while (!s.empty() && isBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && isBlank(s.back())) s.remove_suffix(1);
  return s;
}

// The first line as the recording header: nothing when it does not begin as one, else the
// digits of its start tick, empty when the line breaks off the header's form (a start tick
// lost to a typo would replay another game, so that line is no comment).
std::optional<std::string_view> headerDigits(std::string_view line) {
  if (!line.starts_with(kRecordingHeaderStart)) return std::nullopt;
  std::string_view rest = line.substr(kRecordingHeaderStart.size());
  if (!rest.starts_with(' ')) return std::string_view{};
  rest.remove_prefix(1);
  std::size_t end = 0;
  while (end < rest.size() && rest[end] >= '0' && rest[end] <= '9') ++end;
  if (end < rest.size() && rest[end] != ',') return std::string_view{};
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

namespace {

// The rules of one line at a time, in file order; the reader and the parser of a whole text
// feed it the same way.
class ScriptBuilder {
 public:
  // `line` without its line feed or the carriage return before it.
  Status add(std::string_view line) {
    ++lineNumber_;
    if (line.size() > kLongestScriptLine) return error(tooLongMessage());
    const std::string_view content = trimBlanks(line);
    if (content.starts_with('#')) {
      if (lineNumber_ == 1) {
        if (auto digits = headerDigits(line)) {
          if (digits->empty()) {
            return error("the first line begins as the recording header but is not \"" +
                         std::string(kRecordingHeaderStart) +
                         " N\" (N in digits, then the line's end or \",\")");
          }
          const auto tick = parseDecimal(*digits, kLastStartTick);
          if (!tick) {
            return error("the recording header's start tick " + quoted(*digits) +
                         " is not from 0 to " + std::to_string(kLastStartTick));
          }
          script_.startTick = static_cast<std::uint32_t>(*tick);
        }
      }
      return {};
    }
    for (char c : line) {
      const auto byte = static_cast<unsigned char>(c);
      if ((byte < 32 && byte != '\t') || byte > 126) {
        return error("a control character or a byte above 126 (code " + std::to_string(byte) + ")");
      }
    }
    if (content.empty()) return {};

    std::size_t split = 0;
    while (split < content.size() && !isBlank(content[split])) ++split;
    const std::string_view tickField = content.substr(0, split);
    const std::string_view keyField = trimBlanks(content.substr(split));
    if (keyField.empty()) return error("an event needs two fields, TICK KEY");
    for (char c : keyField) {
      if (isBlank(c)) return error("an event has exactly two fields, TICK KEY");
    }
    const auto tick = parseDecimal(tickField, kLastScriptTick);
    if (!tick) {
      return error("the tick " + quoted(tickField) + " is not decimal digits from 0 to " +
                   std::to_string(kLastScriptTick));
    }
    if (*tick < lastTick_) {
      return error("tick " + std::to_string(*tick) + " comes after tick " +
                   std::to_string(lastTick_));
    }
    const auto key = parseKeyToken(keyField);
    if (!key) return error("unknown key " + quoted(keyField));
    lastTick_ = static_cast<std::uint32_t>(*tick);
    script_.events.push_back({lastTick_, *key});
    return {};
  }

  // The next line, found too long before its end was read.
  Status tooLong() {
    ++lineNumber_;
    return error(tooLongMessage());
  }

  Script take() { return std::move(script_); }

 private:
  Status error(std::string message) const {
    return Status::badLine({}, lineNumber_, std::move(message));
  }
  static std::string tooLongMessage() {
    return "a line longer than " + std::to_string(kLongestScriptLine) + " bytes";
  }

  Script script_;
  std::uint64_t lineNumber_ = 0;
  std::uint32_t lastTick_ = 0;
};

// A line as the builder wants it: a carriage return before the line feed, or before the
// end of the text, is not part of it.
std::string_view withoutReturn(std::string_view line) {
  if (line.ends_with('\r')) line.remove_suffix(1);
  return line;
}

}  // namespace

std::variant<Script, Status> parseScript(std::string_view text) {
  ScriptBuilder builder;
  while (!text.empty()) {
    const std::size_t feed = text.find('\n');
    const std::string_view line = text.substr(0, feed);
    text = feed == std::string_view::npos ? std::string_view{} : text.substr(feed + 1);
    if (Status bad = builder.add(withoutReturn(line)); !bad.ok()) return bad;
  }
  return builder.take();
}

std::variant<Script, Status> readScript(std::FILE* in) {
  ScriptBuilder builder;
  // A line in the making: the most it holds is the longest line, its carriage return and
  // one byte more, which is enough to tell that a line is too long.
  std::string partial;
  std::vector<char> chunk(1 << 16);
  for (;;) {
    const std::size_t got = std::fread(chunk.data(), 1, chunk.size(), in);
    if (got == 0) {
      if (std::ferror(in)) return Status::failed("read script", {}, std::strerror(errno), 2);
      break;
    }
    std::string_view rest(chunk.data(), got);
    for (std::size_t feed; (feed = rest.find('\n')) != std::string_view::npos;) {
      std::string_view line = rest.substr(0, feed);
      if (!partial.empty()) {
        if (partial.size() + line.size() > kLongestScriptLine + 1) {
          return builder.tooLong();
        }
        partial.append(line);
        line = partial;
      }
      if (Status bad = builder.add(withoutReturn(line)); !bad.ok()) return bad;
      partial.clear();
      rest.remove_prefix(feed + 1);
    }
    if (partial.size() + rest.size() > kLongestScriptLine + 1) {
      return builder.tooLong();
    }
    partial.append(rest);
  }
  if (!partial.empty()) {
    if (Status bad = builder.add(withoutReturn(partial)); !bad.ok()) return bad;
  }
  return builder.take();
}

std::variant<Script, Status> readScriptFile(const std::string& path, std::FILE* standardInput) {
  struct Closer {
    void operator()(std::FILE* f) const { std::fclose(f); }
  };
  std::unique_ptr<std::FILE, Closer> file;
  if (path != "-") {
    file.reset(std::fopen(path.c_str(), "rb"));
    if (!file) return Status::failed("read script", inputName(path), std::strerror(errno), 2);
  }
  auto read = readScript(file ? file.get() : standardInput);
  if (auto* failure = std::get_if<Status>(&read)) failure->path = inputName(path);
  return read;
}

bool deliverDue(const ScriptEvents& events, std::size_t& next, std::uint64_t tick, KeySink& keys) {
  bool any = false;
  while (next < events.size() && events[next].tick <= tick) {
    keys.keyDown(events[next].key);
    ++next;
    any = true;
  }
  return any;
}

}  // namespace ringhunt
