// A link that holds a whole recording: "#r=" and the recording's bytes deflated (raw
// deflate, no header) and written in base64url without padding, so that the page opened at
// that fragment plays the game and no server ever sees it. One writer and one reader, for
// the page and both programs: the link's text and its checks are shared by all of them, and
// only the deflating differs (libdeflate in the programs, the browser's own in the page).
#pragma once
#include <cstddef>
#include <string>
#include <string_view>
#include <variant>

#include "platform/status.h"

namespace ringhunt {

// What comes before the encoded recording in a link's fragment.
inline constexpr std::string_view kLinkFragmentStart = "#r=";
// The longest fragment a link may carry, "#r=" included: what address bars, chat programs
// and mail keep whole.
inline constexpr std::size_t kLongestLinkFragment = 32768;
// The largest recording a link's reader gives back; a fragment that inflates past it is
// refused rather than filling memory.
inline constexpr std::size_t kLargestLinkedRecording = 8u << 20;

// A link's failure: its reason, one line (e.g. "the link holds no recording (no #r=)").
inline Status linkFailure(std::string message) { return Status::message(std::move(message), 1); }

// The fragment "#r=..." for `recording`, or why there is none (it is longer than
// kLongestLinkFragment: the file has to be shared instead).
std::variant<std::string, Status> recordingLink(std::string_view recording);

// The recording in `link`: a whole address whose fragment starts "#r=", the fragment alone,
// or the fragment without its "#". Refused with one line: no fragment, a fragment too long,
// characters outside base64url, bytes that do not inflate, or a recording over
// kLargestLinkedRecording. The bytes are not checked as a script here.
std::variant<std::string, Status> recordingOfLink(std::string_view link);

// The link's text alone, around deflated bytes the caller deflates or inflates.

// The fragment "#r=..." for raw-deflated bytes, or why there is none (longer than
// kLongestLinkFragment: the file has to be shared instead).
std::variant<std::string, Status> linkOfDeflated(std::string_view deflated);
// The raw-deflated bytes `link` carries (in any form recordingOfLink takes), checked as far
// as they can be without inflating them.
std::variant<std::string, Status> deflatedOfLink(std::string_view link);

// Why the bytes a link carries give no recording, once inflated.
enum class LinkInflateFailure { kDamaged, kBytesAfter, kTooLarge };
Status linkInflateFailure(LinkInflateFailure failure);

}  // namespace ringhunt
