// The soak: whole programs played in virtual time under random key storms, with the rules'
// invariants checked after every frame and the heap measured between programs.
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "game/game_state.h"
#include "platform/screen.h"

namespace ringhunt::soak {

// What a frame starts from, for the checks that compare before and after.
struct FrameStart {
  std::int16_t health = 0;
  std::int16_t score = 0;
  std::array<std::int16_t, kHunterSlots> hunterHealth{};
};

FrameStart frameStartOf(const GameState& state);

// The first invariant the frame broke, or nothing: every hunter's health 0..15, every pixel
// 0..15, the score rising by exactly the hunters killed in the frame, the ring's centre within
// 5..315 across and 5..215 down, the ring's health never rising.
std::optional<std::string> checkFrame(const FrameStart& before, const GameState& after,
                                      const Screen& screen);

struct Options {
  std::uint64_t ticks = 10'000'000;  // virtual ticks over all programs
  std::uint64_t seed = 1;
};

struct Figures {
  std::uint64_t ticks = 0, frames = 0, games = 0, wins = 0, losses = 0;
  std::uint64_t programs = 0, endedInPlay = 0, endedAtPrompt = 0;
  std::uint64_t keyDowns = 0, keysLost = 0, storms = 0, largestBurst = 0;
  std::uint64_t playAgains = 0, midnights = 0, highestScore = 0;
  // Heap bytes in use before the first program and after the last; heap growth is the largest
  // rise of heap in use over any game or program. Resident set size in kB at the start, after
  // the first program (code and buffers touched once) and at the end.
  std::uint64_t heapBefore = 0, heapAfter = 0, rssBefore = 0, rssAfterFirst = 0, rssAfter = 0;
  std::uint64_t heapGrowth = 0;
  std::optional<std::string> violation;  // the first broken invariant, with where it broke
};

Figures run(const Options& options);

std::string describe(const Options& options, const Figures& figures);

}  // namespace ringhunt::soak
