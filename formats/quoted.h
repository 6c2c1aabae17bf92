// A piece of outside input shown inside a one-line message: cut when long, so a huge token
// cannot make a huge line, and with control bytes shown as '?' so it stays one line.
#pragma once
#include <string>
#include <string_view>

namespace ringhunt {

inline constexpr std::size_t kQuotedTokenLimit = 40;

// 'token', or 'first 40 bytes...' (cut from N bytes) for a longer one.
inline std::string quoted(std::string_view token) {
  std::string text = "'";
  for (const char c : token.substr(0, kQuotedTokenLimit)) {
    const auto byte = static_cast<unsigned char>(c);
    text += byte < 32 || byte == 127 ? '?' : c;
  }
  text += '\'';
  if (token.size() > kQuotedTokenLimit) {
    text.insert(text.size() - 1, "...");
    text += " (cut from " + std::to_string(token.size()) + " bytes)";
  }
  return text;
}

}  // namespace ringhunt
