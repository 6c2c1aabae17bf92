// JSON strings: UTF-8 passed through, everything else escaped or replaced.
#include "formats/json_string.h"

#include <array>
#include <cstdio>

namespace ringhunt {

// Walks the text once, `at` moving by one byte or by a whole sequence. ASCII is escaped where
// needed; for anything higher the lead byte sets a length, and the bytes after it must confirm it
// before the sequence is copied unchanged.
std::string jsonString(std::string_view text) {
  std::string json = "\"";
  for (std::size_t at = 0; at < text.size();) {
    const auto byte = static_cast<unsigned char>(text[at]);
    if (byte < 0x80) {
      if (byte == '"' || byte == '\\') {
        json += '\\';
        json += static_cast<char>(byte);
      } else if (byte < 0x20 || byte == 0x7f) {
        std::array<char, 8> escaped{};
        std::snprintf(escaped.data(), escaped.size(), "\\u%04x", byte);
        json += escaped.data();
      } else {
        json += static_cast<char>(byte);
      }
      ++at;
      continue;
    }
    // A well-formed UTF-8 sequence passes as it is; anything else is one U+FFFD a byte.
    const std::size_t length = byte >= 0xf0 && byte < 0xf5 ? 4
                               : byte >= 0xe0              ? 3
                               : byte >= 0xc2              ? 2
                                                           : 0;
    // The chain above gives bytes from 0xf5 up a length of 3, so they are turned away here. The
    // size test comes first so that the loop never reads past the end.
    bool good = length != 0 && byte < 0xf5 && at + length <= text.size();
    for (std::size_t i = 1; good && i < length; ++i) {
      good = (static_cast<unsigned char>(text[at + i]) & 0xc0) == 0x80;
    }
    if (good && length == 3) {
      const auto second = static_cast<unsigned char>(text[at + 1]);
      // Continuation bits alone would let through overlong forms (E0 before a byte under A0) and
      // surrogate halves (ED before A0 or more).
      good = !(byte == 0xe0 && second < 0xa0) && !(byte == 0xed && second >= 0xa0);
    }
    if (good && length == 4) {
      const auto second = static_cast<unsigned char>(text[at + 1]);
      // Likewise F0 before a byte under 90 is overlong, and F4 before 90 or more lies past
      // U+10FFFF.
      good = !(byte == 0xf0 && second < 0x90) && !(byte == 0xf4 && second >= 0x90);
    }
    if (good) {
      json.append(text.substr(at, length));
      at += length;
    } else {
      json += "\\ufffd";
      // Only one byte is skipped, so the next is judged afresh: E2 82 41 gives two replacements
      // and then "A".
      ++at;
    }
  }
  return json + "\"";
}

}  // namespace ringhunt
