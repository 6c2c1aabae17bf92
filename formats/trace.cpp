// The trace lines; the screen checksum is screen_crc.cpp's (or screen_crc_table.cpp's).
#include "formats/trace.h"

#include <cstdio>

namespace ringhunt {

std::string frameTraceLine(std::uint64_t frameNumber, std::uint64_t startTick, const FrameReport& r,
                           std::uint32_t crc) {
  char line[96];
  // The casts match %llu whatever type std::uint64_t is on the platform. The checksum is padded to
  // eight hex digits, so 0xAB prints as 000000ab and equal screens give equal text.
  const int length = std::snprintf(line, sizeof line, "frame %llu %llu %d %d %d %d %d %c %08x",
                                   static_cast<unsigned long long>(frameNumber),
                                   static_cast<unsigned long long>(startTick), r.ringX, r.ringY,
                                   r.health, r.score, r.direction, r.outcome, crc);
  return {line, static_cast<std::size_t>(length)};
}

// Uses the number and tick set by the last starting() call. Without a screen the checksum field is
// 00000000, so the line keeps all its fields.
std::string FrameTracer::line(const FrameReport& report, const Screen* screen) const {
  return frameTraceLine(frameNumber_, frameStartTick_, report,
                        screen != nullptr ? screenCrc(*screen) : 0u);
}

std::string closingTraceLine(std::string_view word, std::uint64_t tick) {
  std::string line(word);
  line += ' ';
  line += std::to_string(tick);
  return line;
}

}  // namespace ringhunt
