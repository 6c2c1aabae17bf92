// The trace lines; the screen checksum is screen_crc.cpp's (or screen_crc_table.cpp's).
#include "formats/trace.h"

#include <cstdio>

namespace ringhunt {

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
