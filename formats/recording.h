// The lines of a recording: a key script whose first line names the start tick and the
// program's version, one event per key-down in the order the layer took it, and a closing
// comment when the game was cut short.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/keys.h"

namespace ringhunt {

// "# ringhunt recording, start tick N, version V", which the script reader takes as the
// start tick; V is the program's version.
std::string recordingHeader(std::uint32_t startTick, std::string_view version);

// "T TOKEN": the key-down belongs to tick T, counted since program start.
std::string recordingEvent(std::uint64_t tick, const KeyDown& key);

// "# cut short at tick T": a replay stopped at tick T (--max-ticks T) gives the game's frames.
std::string recordingCutShort(std::uint64_t tick);

}  // namespace ringhunt
