// A piece of outside input shown inside a one-line message: cut when long, so a huge token
// cannot make a huge line, and with control bytes shown as '?' so it stays one line. Every
// message of the programs and hosts that names a file shows the name through these.
#pragma once
#include <string>
#include <string_view>

namespace ringhunt {

inline constexpr std::size_t kQuotedTokenLimit = 40;
// File names are shown whole up to the longest path the system takes.
inline constexpr std::size_t kQuotedPathLimit = 4096;

// `text` with control bytes as '?', cut to its first `limit` bytes and "..." when longer:
// for a name that opens a message, as in "NAME:LINE: what is wrong".
inline std::string printable(std::string_view text, std::size_t limit = kQuotedPathLimit) {
  std::string shown;
  for (const char c : text.substr(0, limit)) {
    const auto byte = static_cast<unsigned char>(c);
    shown += byte < 32 || byte == 127 ? '?' : c;
  }
  if (text.size() > limit) shown += "...";
  return shown;
}

// 'token', or 'its first `limit` bytes...' (cut from N bytes) for a longer one.
inline std::string quoted(std::string_view token, std::size_t limit = kQuotedTokenLimit) {
  std::string text = "'" + printable(token, limit) + "'";
  if (token.size() > limit) text += " (cut from " + std::to_string(token.size()) + " bytes)";
  return text;
}

// A file name in a message: quoted whole up to the longest path.
inline std::string quotedPath(std::string_view path) { return quoted(path, kQuotedPathLimit); }

}  // namespace ringhunt
