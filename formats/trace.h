// The trace of a run: one line per frame, "frame F T X Y H S D O CRC", and the closing
// "end T" or "limit T". Both hosts and the replay tool write it in exactly this form, so a
// live game's trace and its replay's can be compared whole.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/host.h"

namespace ringhunt {

struct Screen;

// The CRC-32 of zlib and PNG over the 64,000 screen bytes, row by row from the top.
std::uint32_t screenCrc(const Screen& screen);

// "frame F T X Y H S D O CRC" without its line feed: F counts frames from 1 across games,
// T is the tick (since program start) at which the frame began.
std::string frameTraceLine(std::uint64_t frameNumber, std::uint64_t startTick,
                           const FrameReport& report, std::uint32_t crc);

// "end T" or "limit T" without its line feed.
std::string closingTraceLine(std::string_view word, std::uint64_t tick);

}  // namespace ringhunt
