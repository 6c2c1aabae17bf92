// The board's verdict on a recording: the program replayed on the scripted host in virtual
// time, exactly as the replay tool runs it, with no trace written. The score, the length
// and the start tick of an entry are what this replay gives, never what a client claims.
#pragma once
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

namespace ringhunt::board {

// Two hours of the game's clock (18.2 ticks a second), rounded up.
inline constexpr std::uint64_t kTwoHoursOfTicks = 131077;

struct VerifyLimits {
  std::size_t maxBytes = std::size_t{1} << 20;
  // A game whose program has not ended when the clock would reach this tick is refused.
  std::uint64_t maxTicks = kTwoHoursOfTicks;
  // The processor time one replay may take; a replay far slower than the game's pace
  // points at something wrong with this machine rather than the recording, and is cut.
  std::chrono::milliseconds maxCpu{3000};
};

struct Verified {
  std::int32_t score;       // the best score of any frame
  std::uint64_t ticks;      // the tick of the trace's closing line
  std::uint32_t startTick;  // from the recording's header
};

// Why a recording is not an entry: an HTTP status of the 4xx family (5xx for the server's
// own trouble) and one line for the player.
struct Refusal {
  int status;
  std::string message;
};

using Verdict = std::variant<Verified, Refusal>;

Verdict verifyRecording(std::string_view text, const VerifyLimits& limits);

}  // namespace ringhunt::board
