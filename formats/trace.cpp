// The trace lines and the screen checksum, through libdeflate's CRC-32.
#include "formats/trace.h"

#include <libdeflate.h>

#include <cstdio>

#include "platform/screen.h"

namespace ringhunt {

std::uint32_t screenCrc(const Screen& screen) {
  return libdeflate_crc32(0, screen.pixels.data(), screen.pixels.size());
}

namespace {

char outcomeLetter(FrameOutcome outcome) {
  switch (outcome) {
    case FrameOutcome::kContinue:
      return 'C';
    case FrameOutcome::kWon:
      return 'W';
    case FrameOutcome::kDied:
      return 'D';
  }
  return '?';
}

}  // namespace

std::string frameTraceLine(std::uint64_t frameNumber, std::uint64_t startTick, const GameState& s,
                           FrameOutcome outcome, std::uint32_t crc) {
  char line[96];
  const int length =
      std::snprintf(line, sizeof line, "frame %llu %llu %d %d %d %d %d %c %08x",
                    static_cast<unsigned long long>(frameNumber),
                    static_cast<unsigned long long>(startTick), s.ringX, s.ringY, s.health, s.score,
                    static_cast<int>(s.direction), outcomeLetter(outcome), crc);
  return {line, static_cast<std::size_t>(length)};
}

std::string FrameTracer::line(const GameState& state, FrameOutcome outcome,
                              const Screen& screen) const {
  return frameTraceLine(frameNumber_, frameStartTick_, state, outcome, screenCrc(screen));
}

std::string closingTraceLine(std::string_view word, std::uint64_t tick) {
  std::string line(word);
  line += ' ';
  line += std::to_string(tick);
  return line;
}

}  // namespace ringhunt
