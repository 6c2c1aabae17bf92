// Writing recordings in the script's own tokens.
#include "formats/recording.h"

#include "formats/script.h"

namespace ringhunt {

// The comma ends the digits for the script reader's headerDigits, which ignores the version after
// it.
std::string recordingHeader(std::uint32_t startTick, std::string_view version) {
  return std::string(kRecordingHeaderStart) + " " + std::to_string(startTick) + ", version " +
         std::string(version);
}

std::string recordingEvent(std::uint64_t tick, const KeyDown& key) {
  return std::to_string(tick) + " " + keyToken(key);
}

// The leading '#' makes the script reader skip this line as a comment.
std::string recordingCutShort(std::uint64_t tick) {
  return "# cut short at tick " + std::to_string(tick);
}

}  // namespace ringhunt
