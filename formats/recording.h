// The lines of a recording: a key script whose first line names the start tick and the
// program's version, one event per key-down in the order the layer took it, and a closing
// comment when the game was cut short.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/keys.h"

namespace ringhunt {

// The project's version, as --version prints it.
std::string_view programVersion();

// "# ringhunt recording, start tick N, version V", which the script reader takes as the
// start tick.
std::string recordingHeader(std::uint32_t startTick);

// "T TOKEN": the key-down belongs to tick T, counted since program start.
std::string recordingEvent(std::uint64_t tick, const KeyDown& key);

// "# cut short at tick T": a replay stopped at tick T (--max-ticks T) gives the game's frames.
std::string recordingCutShort(std::uint64_t tick);

}  // namespace ringhunt
