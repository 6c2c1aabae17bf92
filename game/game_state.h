// The state of one game and of the hunter slots, which outlive a game: plain records of
// 16-bit integers, set up by startGame and resetHunters.
#pragma once
#include <array>
#include <cstdint>

namespace ringhunt {

inline constexpr int kHunterSlots = 101;

// Three parallel arrays; slot i is empty when hunterHealth[i] is 0 (health 1..15 otherwise).
// Positions are unbounded: a hunter may wander off the screen in any direction.
struct HunterTable {
  std::array<std::int16_t, kHunterSlots> hunterX{};
  std::array<std::int16_t, kHunterSlots> hunterY{};
  std::array<std::int16_t, kHunterSlots> hunterHealth{};
};

// Stored as integers because the trace reports them as such.
enum class Direction : std::int16_t { kStop = 0, kLeft = 1, kUp = 2, kRight = 3, kDown = 4 };

enum class FrameOutcome : std::uint8_t { kContinue, kWon, kDied };

struct GameState {
  std::int16_t ringX = 0;  // 5..315
  std::int16_t ringY = 0;  // 5..215: the centre may sink 16 lines below the screen
  std::int16_t health = 0;
  std::int16_t score = 0;
  Direction direction = Direction::kStop;
  float frameDeadline = 0;  // seconds since midnight, single precision on purpose
  std::int16_t lastHunter = 0;
  HunterTable hunters;
};

}  // namespace ringhunt
