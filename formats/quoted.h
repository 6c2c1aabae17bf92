// A piece of outside input shown inside a one-line message: cut when long, so a huge token
// cannot make a huge line, and with control bytes shown as '?' so it stays one line.
#pragma once
#include <string>
#include <string_view>

namespace ringhunt {

inline constexpr std::size_t kQuotedTokenLimit = 40;
// File names are shown whole up to the longest path the system takes.
inline constexpr std::size_t kQuotedPathLimit = 4096;

// 'token', or 'its first `limit` bytes...' (cut from N bytes) for a longer one.
inline std::string quoted(std::string_view token, std::size_t limit = kQuotedTokenLimit) {
  std::string text = "'";
  for (const char c : token.substr(0, limit)) {
    const auto byte = static_cast<unsigned char>(c);
    text += byte < 32 || byte == 127 ? '?' : c;
  }
  text += '\'';
  if (token.size() > limit) {
    text.insert(text.size() - 1, "...");
    text += " (cut from " + std::to_string(token.size()) + " bytes)";
  }
  return text;
}

}  // namespace ringhunt
