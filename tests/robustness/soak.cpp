// The soak's player and frame checker around the real program on the scripted host: one
// program after another until the tick budget is used up or an invariant breaks.
#include "soak.h"

#include <malloc.h>

#include <cstdio>
#include <fstream>
#include <random>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "formats/script.h"
#include "game/frame.h"
#include "game/program.h"
#include "hosts/keyboard/scan_codes.h"
#include "hosts/scripted/scripted_host.h"
#include "platform/layer.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define RINGHUNT_SOAK_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define RINGHUNT_SOAK_ASAN 1
#endif
#ifdef RINGHUNT_SOAK_ASAN
// The sanitizer runtime's own count; gcc ships no header for it.
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace ringhunt::soak {
namespace {

// The heap bytes in use. Under AddressSanitizer malloc is the sanitizer's own, so ask it.
std::uint64_t heapInUse() {
#ifdef RINGHUNT_SOAK_ASAN
  return __sanitizer_get_current_allocated_bytes();
#else
  const struct mallinfo2 info = mallinfo2();
  return info.uordblks + info.hblkhd;
#endif
}

std::uint64_t residentKilobytes() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.starts_with("VmRSS:")) return std::stoull(line.substr(6));
  }
  return 0;
}

// Every key token of the script format, read through the script reader itself.
std::vector<KeyDown> everyKeyToken() {
  std::vector<std::string> tokens;
  for (int c = 33; c <= 126; ++c) tokens.emplace_back(1, static_cast<char>(c));
  for (const char* name : {"space", "esc", "enter", "tab", "backspace", "dead", "mod"}) {
    tokens.emplace_back(name);
  }
  for (char c = 'a'; c <= 'z'; ++c) tokens.push_back(std::string("ctrl-") + c);
  for (int n = 1; n <= 255; ++n) {
    tokens.push_back("byte:" + std::to_string(n));
    tokens.push_back("ext:" + std::to_string(n));
  }
  std::vector<KeyDown> keys;
  for (const std::string& token : tokens) {
    const auto key = parseKeyToken(token);
    if (!key) throw std::logic_error("the script reader refuses the key token " + token);
    keys.push_back(*key);
  }
  return keys;
}

struct Stop {};  // an invariant broke: the run ends where it is

enum class Phase { kOpening, kPlaying, kPrompt };

// The player, as the scripted host's key supply: each new tick brings its key-downs, so a run
// of any length needs no script and no memory that grows with it. Now and then a steering
// key, rarely any key of the script format, and storms of 16 to 40 key-downs at once, more
// than the queue holds. At the prompt an answer comes soon, mostly "y".
class SoakPlayer final : public KeySupply {
 public:
  SoakPlayer(Figures& figures, std::uint64_t seed)
      : figures_(figures), random_(seed), keys_(everyKeyToken()) {}

  // A new program whose clock starts at `startTick`.
  void startProgram(std::uint32_t startTick) {
    startTick_ = startTick;
    phase = Phase::kOpening;
  }

  // A new game: half of the games are played by steering round a rectangle, which lives long
  // and scores high (sometimes to a win); the others by random steering, which dies soon.
  void startGame() {
    phase = Phase::kPlaying;
    circling_ = draw(2) == 0;
    side_ = 0;
    width_ = 60 + draw(81);
    height_ = 60 + draw(101);
    sideLeft_ = 1;
  }

  Phase phase = Phase::kOpening;

  bool deliver(std::uint64_t tick, KeySink& keys) override {
    if (tick > 0) {
      ++figures_.ticks;
      if ((startTick_ + tick) % kTicksPerDay == 0) ++figures_.midnights;
    }
    if (quiet_ > 0) {
      --quiet_;
      return false;
    }
    std::uint64_t count = 0;
    if (draw(20000) == 0) {
      // A player away from the keyboard: the opening pause runs to its limit, the ring sits.
      quiet_ = 1000 + draw(2000);
    } else if (draw(300) == 0) {
      count = 16 + draw(25);
      ++figures_.storms;
    } else if (phase == Phase::kPrompt ? draw(8) == 0 : draw(circling() ? 60 : 6) == 0) {
      count = 1;
    }
    if (count > figures_.largestBurst) figures_.largestBurst = count;
    for (std::uint64_t i = 0; i < count; ++i) press(keys, nextKey());
    if (circling() && --sideLeft_ == 0) {
      static constexpr std::string_view kRound = "6248";
      press(keys, KeyDown::of(KeyString::byte(static_cast<std::uint8_t>(kRound[side_ % 4]))));
      sideLeft_ = side_ % 2 == 0 ? width_ : height_;
      ++side_;
      return true;
    }
    return count > 0;
  }

  std::uint64_t draw(std::uint64_t below) {
    return std::uniform_int_distribution<std::uint64_t>(0, below - 1)(random_);
  }

 private:
  void press(KeySink& keys, const KeyDown& key) {
    ++figures_.keyDowns;
    if (keys.keyDown(key) == KeyFate::kLost) ++figures_.keysLost;
  }

  bool circling() const { return phase == Phase::kPlaying && circling_; }

  KeyDown nextKey() {
    static constexpr std::string_view kSteering = "24568";
    static constexpr std::string_view kAnswers = "yyyyyyyYYnNx";
    if (phase == Phase::kPrompt && draw(2) == 0) {
      const char answer = kAnswers[draw(kAnswers.size())];
      return answer == 'x' ? KeyDown::of(KeyString::byte(kEscape))
                           : KeyDown::of(KeyString::byte(static_cast<std::uint8_t>(answer)));
    }
    if (draw(4) == 0) return keys_[draw(keys_.size())];
    // A circling player's storms are keys that do not steer (arrow keys without Num Lock,
    // Shift and the like), so the round goes on.
    if (circling()) {
      constexpr std::uint64_t kCursorCodes = scan_code::kDown - scan_code::kUp + 1;
      return draw(2) == 0 ? KeyDown::modifier()
                          : KeyDown::of(KeyString::extended(
                                static_cast<std::uint8_t>(scan_code::kUp + draw(kCursorCodes))));
    }
    return KeyDown::of(KeyString::byte(static_cast<std::uint8_t>(kSteering[draw(5)])));
  }

  Figures& figures_;
  std::mt19937_64 random_;
  std::vector<KeyDown> keys_;
  std::uint32_t startTick_ = 0;
  std::uint64_t quiet_ = 0;
  bool circling_ = false;
  std::uint64_t side_ = 0, width_ = 0, height_ = 0, sideLeft_ = 0;
};

std::string where(const Figures& figures, std::string_view what) {
  return "frame " + std::to_string(figures.frames) + " at tick " + std::to_string(figures.ticks) +
         " of game " + std::to_string(figures.games) + ": " + std::string(what);
}

void noteHeap(Figures& figures, std::uint64_t from, std::string_view span) {
  const std::uint64_t now = heapInUse();
  if (now <= from) return;
  if (now - from > figures.heapGrowth) figures.heapGrowth = now - from;
  if (!figures.violation) {
    figures.violation = where(figures, "the heap grew by " + std::to_string(now - from) +
                                           " bytes over " + std::string(span));
  }
}

// Checks each frame of the program against the state it started from, measures the heap over
// each game and tells the player which part of the program it is in.
class FrameChecker final : public GameObserver {
 public:
  FrameChecker(Figures& figures, SoakPlayer& player) : figures_(figures), player_(player) {}

  void gameStarted(const GameState& state, const Screen&) override {
    if (gamesInProgram_++ > 0) ++figures_.playAgains;
    heapAtStart_ = heapInUse();
    player_.startGame();
    ++figures_.games;
    before_ = frameStartOf(state);
  }

  void frameEnded(const GameState& state, FrameOutcome outcome, const Screen& screen) override {
    ++figures_.frames;
    if (auto broken = checkFrame(before_, state, screen)) {
      figures_.violation = where(figures_, *broken);
      throw Stop{};
    }
    before_ = frameStartOf(state);
    if (outcome == FrameOutcome::kContinue) return;
    noteHeap(figures_, heapAtStart_, "a game");
    if (figures_.violation) throw Stop{};
    if (static_cast<std::uint64_t>(state.score) > figures_.highestScore) {
      figures_.highestScore = static_cast<std::uint64_t>(state.score);
    }
    ++(outcome == FrameOutcome::kWon ? figures_.wins : figures_.losses);
    player_.phase = Phase::kPrompt;
  }

 private:
  Figures& figures_;
  SoakPlayer& player_;
  std::uint64_t gamesInProgram_ = 0;
  std::uint64_t heapAtStart_ = 0;
  FrameStart before_;
};

// One whole program on the scripted host, as the replay tool runs it; the ticks it may use
// are what is left of the soak's budget.
ProgramEnd playProgram(SoakPlayer& player, Figures& figures, std::uint64_t budget) {
  // Some programs start in the last minute before midnight, so frames span it.
  const auto startTick = static_cast<std::uint32_t>(
      player.draw(4) == 0 ? kTicksPerDay - 1 - player.draw(1100) : player.draw(kTicksPerDay));
  player.startProgram(startTick);
  ++figures.programs;
  ScriptedHost host(player, startTick, budget - figures.ticks);
  FrameChecker checker(figures, player);
  std::optional<Layer> layer;
  return runProgramToEnd(host, layer, checker);
}

}  // namespace

FrameStart frameStartOf(const GameState& state) {
  return {state.health, state.score, state.hunters.hunterHealth};
}

std::optional<std::string> checkFrame(const FrameStart& before, const GameState& after,
                                      const Screen& screen) {
  int kills = 0;
  for (int slot = 0; slot < kHunterSlots; ++slot) {
    const auto i = static_cast<std::size_t>(slot);
    const std::int16_t health = after.hunters.hunterHealth[i];
    if (health < 0 || health > 15) {
      return "hunter " + std::to_string(slot) + " has health " + std::to_string(health);
    }
    if (before.hunterHealth[i] > 0 && health == 0) ++kills;
  }
  std::uint8_t highBits = 0;
  for (std::uint8_t pixel : screen.pixels) highBits |= static_cast<std::uint8_t>(pixel & 0xF0);
  if (highBits != 0) {
    for (int p = 0; p < kScreenPixels; ++p) {
      const std::uint8_t pixel = screen.pixels[static_cast<std::size_t>(p)];
      if (pixel > 15) {
        return "pixel (" + std::to_string(p % kScreenWidth) + ", " +
               std::to_string(p / kScreenWidth) + ") is " + std::to_string(pixel);
      }
    }
  }
  if (after.score != before.score + kills) {
    return "the score went from " + std::to_string(before.score) + " to " +
           std::to_string(after.score) + " with " + std::to_string(kills) + " kills";
  }
  if (after.ringX < 5 || after.ringX > 315 || after.ringY < 5 || after.ringY > 215) {
    return "the ring's centre is at (" + std::to_string(after.ringX) + ", " +
           std::to_string(after.ringY) + ")";
  }
  if (after.health > before.health) {
    return "the ring's health rose from " + std::to_string(before.health) + " to " +
           std::to_string(after.health);
  }
  return std::nullopt;
}

Figures run(const Options& options) {
  Figures figures;
  figures.rssBefore = residentKilobytes();
  {
    SoakPlayer player(figures, options.seed);
    // Measured with the player alive: glibc keeps freed chunks in per-thread caches that its
    // statistics count as in use, so the player's own frees would show as a difference.
    const std::uint64_t heapWithPlayer = heapInUse();
    figures.heapBefore = heapWithPlayer;
    try {
      for (;;) {
        const ProgramEnd ended = playProgram(player, figures, options.ticks);
        ++(player.phase == Phase::kPrompt ? figures.endedAtPrompt : figures.endedInPlay);
        if (ended.status != 0 && !figures.violation) {
          figures.violation = where(figures, "exit status " + std::to_string(ended.status));
        }
        if (figures.violation) break;
        noteHeap(figures, heapWithPlayer, "a program");
        if (figures.violation) break;
        if (figures.programs == 1) figures.rssAfterFirst = residentKilobytes();
      }
    } catch (const Stop&) {
    } catch (const TickLimitReached&) {
    }
    figures.heapAfter = heapInUse();
  }
  figures.rssAfter = residentKilobytes();
  return figures;
}

std::string describe(const Options& options, const Figures& f) {
  char text[1024];
  std::snprintf(
      text, sizeof text,
      "seed %llu, %llu virtual ticks, %llu frames\n"
      "%llu programs (%llu ended by Esc in play, %llu at the prompt, the rest "
      "stopped by the tick budget), %llu games (%llu won, %llu lost), %llu play-agains, "
      "highest score %llu\n"
      "%llu key-downs, %llu lost to a full queue, %llu storms, largest burst %llu in one "
      "tick, %llu midnights\n"
      "heap in use %llu bytes before, %llu after, largest growth %llu; resident %llu kB "
      "at the start, %llu kB after the first program, %llu kB at the end\n",
      static_cast<unsigned long long>(options.seed), static_cast<unsigned long long>(f.ticks),
      static_cast<unsigned long long>(f.frames), static_cast<unsigned long long>(f.programs),
      static_cast<unsigned long long>(f.endedInPlay),
      static_cast<unsigned long long>(f.endedAtPrompt), static_cast<unsigned long long>(f.games),
      static_cast<unsigned long long>(f.wins), static_cast<unsigned long long>(f.losses),
      static_cast<unsigned long long>(f.playAgains),
      static_cast<unsigned long long>(f.highestScore), static_cast<unsigned long long>(f.keyDowns),
      static_cast<unsigned long long>(f.keysLost), static_cast<unsigned long long>(f.storms),
      static_cast<unsigned long long>(f.largestBurst), static_cast<unsigned long long>(f.midnights),
      static_cast<unsigned long long>(f.heapBefore), static_cast<unsigned long long>(f.heapAfter),
      static_cast<unsigned long long>(f.heapGrowth), static_cast<unsigned long long>(f.rssBefore),
      static_cast<unsigned long long>(f.rssAfterFirst),
      static_cast<unsigned long long>(f.rssAfter));
  std::string out = text;
  out += f.violation ? "VIOLATION: " + *f.violation + "\n" : "every invariant held\n";
  return out;
}

}  // namespace ringhunt::soak
