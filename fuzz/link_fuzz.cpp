// The link's reader on any text: it gives a recording or one line of why not, never more than
// its bound, and a recording it gives makes a link that reads back to the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <variant>

#include "formats/link.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  for (const std::string& link : {std::string(text), "#r=" + std::string(text)}) {
    auto read = ringhunt::recordingOfLink(link);
    if (const auto* error = std::get_if<ringhunt::Status>(&read)) {
      if (error->reason.empty() || error->reason.find('\n') != std::string::npos) std::abort();
      continue;
    }
    const std::string& recording = std::get<std::string>(read);
    if (recording.size() > ringhunt::kLargestLinkedRecording) std::abort();
    auto again = ringhunt::recordingLink(recording);
    if (const auto* written = std::get_if<std::string>(&again)) {
      auto back = ringhunt::recordingOfLink(*written);
      if (!std::holds_alternative<std::string>(back) || std::get<std::string>(back) != recording) {
        std::abort();
      }
    }
  }
  return 0;
}
