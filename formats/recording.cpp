// Writing recordings in the script's own tokens.
#include "formats/recording.h"

#include "formats/script.h"

#ifndef RINGHUNT_VERSION
#error "RINGHUNT_VERSION comes from the CMake project's version"
#endif

namespace ringhunt {

std::string_view programVersion() { return RINGHUNT_VERSION; }

std::string recordingHeader(std::uint32_t startTick) {
  return "# ringhunt recording, start tick " + std::to_string(startTick) + ", version " +
         std::string(programVersion());
}

std::string recordingEvent(std::uint64_t tick, const KeyDown& key) {
  return std::to_string(tick) + " " + keyToken(key);
}

std::string recordingCutShort(std::uint64_t tick) {
  return "# cut short at tick " + std::to_string(tick);
}

}  // namespace ringhunt
