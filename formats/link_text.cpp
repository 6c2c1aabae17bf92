// The link's text: base64url written without padding and read strictly, so that one
// deflated recording has exactly one link, and the lines every refusal of a link says.
#include <array>
#include <cstdint>

#include "formats/link.h"

namespace ringhunt {
namespace {

// A character's place in this alphabet is its 6-bit value. Writing indexes it directly and reading
// uses the table inverted from it below, so the two directions cannot disagree.
constexpr std::string_view kBase64Url =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

std::string base64Url(std::string_view bytes) {
  std::string text;
  // The exact length without padding: 1, 2 and 3 bytes take 2, 3 and 4 characters.
  text.reserve((bytes.size() * 4 + 2) / 3);
  std::size_t at = 0;
  const auto byte = [&bytes](std::size_t i) { return static_cast<std::uint8_t>(bytes[i]); };
  for (; at + 3 <= bytes.size(); at += 3) {
    const std::uint32_t group =
        static_cast<std::uint32_t>(byte(at) << 16 | byte(at + 1) << 8 | byte(at + 2));
    for (int shift = 18; shift >= 0; shift -= 6) text += kBase64Url[group >> shift & 63];
  }
  const std::size_t left = bytes.size() - at;
  if (left == 0) return text;
  // One byte left gives two characters and two give three. The unused low bits stay zero, which
  // fromBase64Url insists on.
  std::uint32_t group = static_cast<std::uint32_t>(byte(at) << 16);
  if (left == 2) group |= static_cast<std::uint32_t>(byte(at + 1) << 8);
  text += kBase64Url[group >> 18 & 63];
  text += kBase64Url[group >> 12 & 63];
  if (left == 2) text += kBase64Url[group >> 6 & 63];
  return text;
}

// Indexed by the unsigned byte, so characters above 0x7f stay in range; -1 marks those outside the
// alphabet.
constexpr std::array<std::int8_t, 256> kBase64UrlValues = [] {
  std::array<std::int8_t, 256> values{};
  values.fill(-1);
  for (std::size_t i = 0; i < kBase64Url.size(); ++i) {
    values[static_cast<std::uint8_t>(kBase64Url[i])] = static_cast<std::int8_t>(i);
  }
  return values;
}();

// The bytes of unpadded base64url text; nothing when a character is outside the alphabet, the
// length cannot end a group, or the last character carries bits that no byte holds.
std::variant<std::string, Status> fromBase64Url(std::string_view text) {
  // A single character over holds 6 bits, too few for a byte.
  if (text.size() % 4 == 1) return linkFailure("the link is cut off (its length ends no group)");
  std::string bytes;
  bytes.reserve(text.size() / 4 * 3 + 2);
  std::uint32_t group = 0;
  int bits = 0;
  for (const char c : text) {
    const std::int8_t value = kBase64UrlValues[static_cast<std::uint8_t>(c)];
    if (value < 0) return linkFailure("the link has a character outside base64url");
    // Bytes already taken out are not cleared from `group`; they move up and fall off the top, and
    // only the low `bits` bits still count.
    group = group << 6 | static_cast<std::uint32_t>(value);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      bytes += static_cast<char>(group >> bits & 0xff);
    }
  }
  // Four bits remain after two extra characters, two after three. Were they not required to be
  // zero, several texts would give the same bytes: "QQ" reads as 0x41, while "QR" is refused.
  if ((group & ((1u << bits) - 1)) != 0) return linkFailure("the link's last character is wrong");
  return bytes;
}

}  // namespace

std::variant<std::string, Status> linkOfDeflated(std::string_view deflated) {
  std::string link = std::string(kLinkFragmentStart) + base64Url(deflated);
  // The limit counts "#r=" too: 24573 deflated bytes make 32767 characters and pass, 24574 make
  // 32769 and are refused.
  if (link.size() > kLongestLinkFragment) {
    return linkFailure("the recording needs a link of " + std::to_string(link.size()) +
                       " characters, more than a link carries (" +
                       std::to_string(kLongestLinkFragment) + "): share the file instead");
  }
  return link;
}

std::variant<std::string, Status> deflatedOfLink(std::string_view link) {
  // Everything up to the first "#" is dropped; without one, the whole text is taken as the
  // fragment, which must then start "r=".
  if (const std::size_t hash = link.find('#'); hash != std::string_view::npos) {
    link.remove_prefix(hash + 1);
  }
  const std::string_view start = kLinkFragmentStart.substr(1);
  if (!link.starts_with(start)) return linkFailure("the link holds no recording (no #r=)");
  link.remove_prefix(start.size());
  // The prefix is added back in full, so the limit is the same whether or not the link came with
  // its "#", and it is checked before any decoding.
  if (link.size() + kLinkFragmentStart.size() > kLongestLinkFragment) {
    return linkFailure("the link is longer than a link may be (" +
                       std::to_string(kLongestLinkFragment) + " characters)");
  }
  return fromBase64Url(link);
}

Status linkInflateFailure(LinkInflateFailure failure) {
  switch (failure) {
    case LinkInflateFailure::kBytesAfter:
      return linkFailure("the link has bytes after its recording");
    case LinkInflateFailure::kTooLarge:
      return linkFailure("the link's recording is larger than " +
                         std::to_string(kLargestLinkedRecording >> 20) + " MB");
    // Leaves the switch for the return below, which also gives any other value a message.
    case LinkInflateFailure::kDamaged:
      break;
  }
  return linkFailure("the link's recording does not inflate (it is damaged)");
}

}  // namespace ringhunt
