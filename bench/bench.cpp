// Timings of the hot paths: the hunter pass, a frame's work, the death sweep, a scrolling
// text line, a whole replayed game with its trace, and a screenshot's encoding.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/kept_games.h"
#include "app/replay.h"
#include "bench/replay_game.h"
#include "formats/png.h"
#include "formats/script.h"
#include "game/frame.h"
#include "game/hunters.h"
#include "game/program.h"
#include "hosts/native/games_folder.h"
#include "hosts/viewer/timeline.h"
#include "platform/layer.h"
#include "platform/text.h"

namespace ringhunt {
namespace {

// A host whose clock moves on by one tick at every reading. A frame's wait therefore finds
// its deadline passed at the first test and ends at once: runFrame does steps 1 to 7 only.
class JumpingClockHost final : public Host {
 public:
  void programStarting(KeySink&) override {}
  std::optional<std::string> openDisplay(const Screen&) override { return std::nullopt; }
  std::uint32_t tickOfDay() const override { return tick_++ % kTicksPerDay; }
  void collectKeyDowns(KeySink&) override {}
  void holdEmptyPoll(KeySink&) override {}
  bool waitOneTick(KeySink&) override { return true; }
  void closeDisplay() override {}
  void reportFatal(std::string_view) override {}

 private:
  mutable std::uint32_t tick_ = 1000;
};

// Slots 0..active-1 alive at random places near the ring, the score bar drawn: the state of a
// busy game at the score whose pass covers `active` slots.
void fillGame(GameState& state, Screen& screen, RandomSource& random, int active) {
  state.ringX = 160;
  state.ringY = 100;
  state.health = kStartingHealth;
  state.score = static_cast<std::int16_t>(active - 6);
  for (int slot = 0; slot < active; ++slot) {
    const auto i = static_cast<std::size_t>(slot);
    state.hunters.hunterX[i] = static_cast<std::int16_t>(5 + randomBelow(random, 310));
    state.hunters.hunterY[i] = static_cast<std::int16_t>(5 + randomBelow(random, 190));
    state.hunters.hunterHealth[i] = static_cast<std::int16_t>(1 + randomBelow(random, 15));
    setPixel(screen, state.hunters.hunterX[i], state.hunters.hunterY[i],
             state.hunters.hunterHealth[i]);
  }
  drawLine(screen, 2, 2, 2, static_cast<std::int16_t>(2 + 2 * state.score), barColour(state.score));
}

// The hunter pass of a frame alone: the turns of slots 0..active-1. Hunters die and slots refill as
// in play, so the figure is that of a running game's mix.
void BM_HunterPass(benchmark::State& bench) {
  const int active = static_cast<int>(bench.range(0));
  GameState state;
  Screen screen;
  RandomSource random;
  fillGame(state, screen, random, active);
  for (auto _ : bench) {
    for (int slot = 0; slot < active; ++slot) updateHunter(state, slot, screen, random);
    benchmark::DoNotOptimize(state);
    state.health = kStartingHealth;
  }
  bench.counters["slots"] = active;
}
BENCHMARK(BM_HunterPass)->Arg(6)->Arg(50)->Arg(101);

// A whole runFrame without its wait: clock, ring, bar, hunter pass and the outcome checks.
// Score and health are put back each time so that every frame covers the same slots.
void BM_FrameWork(benchmark::State& bench) {
  const int active = static_cast<int>(bench.range(0));
  JumpingClockHost host;
  Layer layer(host);
  openScreen(layer);
  GameState state;
  fillGame(state, layer.screen, layer.random, active);
  state.direction = Direction::kRight;
  for (auto _ : bench) {
    benchmark::DoNotOptimize(runFrame(state, layer));
    state.score = static_cast<std::int16_t>(active - 6);
    state.health = kStartingHealth;
    if (state.ringX == 315) state.direction = Direction::kLeft;
    if (state.ringX == 5) state.direction = Direction::kRight;
  }
  bench.counters["slots"] = active;
}
BENCHMARK(BM_FrameWork)->Arg(6)->Arg(50)->Arg(101);

// The death sweep over the screen of a game in progress (a fresh copy each time, so every
// sweep finds the same black pixels).
void BM_DeathSweep(benchmark::State& bench) {
  JumpingClockHost host;
  Layer layer(host);
  openScreen(layer);
  GameState state;
  fillGame(state, layer.screen, layer.random, 101);
  const Screen game = layer.screen;
  for (auto _ : bench) {
    bench.PauseTiming();
    layer.screen = game;
    bench.ResumeTiming();
    deathSweep(layer);
    benchmark::DoNotOptimize(layer.screen);
  }
}
BENCHMARK(BM_DeathSweep)->Unit(benchmark::kMicrosecond);

// printLine of 40 characters on row 24: the whole row is drawn and rows 1..24 scroll.
void BM_PrintLineScrolling(benchmark::State& bench) {
  JumpingClockHost host;
  Layer layer(host);
  openScreen(layer);
  const std::string line(40, 'W');
  setCursor(layer, 24, 1);
  for (auto _ : bench) {
    printLine(layer, line);
    benchmark::DoNotOptimize(layer.screen);
  }
}
BENCHMARK(BM_PrintLineScrolling);

// A screenshot's encoding, 1600 x 1200 in 5 x 6 blocks, of a game at 101 hunters: the work
// the window's screenshot thread does while the game goes on.
void BM_ScreenshotEncoding(benchmark::State& bench) {
  GameState state;
  Screen screen;
  RandomSource random;
  fillGame(state, screen, random, 101);
  std::FILE* file = std::tmpfile();
  for (auto _ : bench) {
    std::rewind(file);
    if (!writeScreenPng(screen, file, PixelBlock{5, 6}).ok()) {
      bench.SkipWithError("the encoding failed");
      break;
    }
  }
  bench.counters["bytes"] = static_cast<double>(std::ftell(file));
  std::fclose(file);
}
BENCHMARK(BM_ScreenshotEncoding)->Unit(benchmark::kMillisecond);

// ringhunt-replay's whole run in process: reading the script, every frame with its trace
// line and screen checksum, the death sweep and the prompt, the trace going to /dev/null.
void BM_ReplayGame(benchmark::State& bench) {
  TempScript script;
  const GameShape shape = traceShape(script.path);
  if (!shape.lostThenEnded) {
    bench.SkipWithError("the benchmark's game no longer ends in a loss and then 'n'");
    return;
  }
  std::FILE* sink = std::fopen("/dev/null", "w");
  const std::vector<std::string> args{"--trace", "-", script.path};
  for (auto _ : bench) {
    if (runReplay(args, {stdin, sink, stderr}) != 0) {
      bench.SkipWithError("the replay failed");
      break;
    }
  }
  std::fclose(sink);
  bench.counters["frames"] = static_cast<double>(shape.frames);
  bench.counters["frames_per_s"] = benchmark::Counter(
      static_cast<double>(shape.frames), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_ReplayGame)->Unit(benchmark::kMillisecond);

// An hour of play (65,544 ticks): steering keys every 10 ticks and "y" every 50, so that
// games follow one another all hour, as a player's long session would.
std::string hourOfPlay() {
  std::string text = "# ringhunt recording, start tick 1000\n1 6\n";
  const char* keys[] = {"2", "4", "6", "8"};
  std::uint32_t draw = 7;
  for (int tick = 10; tick < 65544; tick += 10) {
    draw = draw * 1103515245u + 12345u;
    text += std::to_string(tick) + " " + keys[draw >> 16 & 3] + "\n";
    if (tick % 50 == 0) text += std::to_string(tick) + " y\n";
  }
  return text;
}

// A seek in the viewer to any tick of an hour's recording: the picture from the nearest
// copy before it. The ticks go back and forth over the whole hour, each one a new seek.
void BM_ViewerSeek(benchmark::State& bench) {
  const std::string text = hourOfPlay();
  auto parsed = parseScript(text);
  Script& script = std::get<Script>(parsed);
  const std::uint64_t proved = provedTick(text, script);
  Timeline timeline(std::move(script), proved);
  std::uint64_t tick = 1;
  double slowest = 0;
  for (auto _ : bench) {
    // A stride that is prime to the length visits ticks all over the hour in turn.
    tick = (tick + 40009) % timeline.endTick();
    const auto began = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(timeline.pictureAt(tick).pixels[0]);
    slowest = std::max(
        slowest, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - began)
                     .count());
  }
  bench.counters["slowest_ms"] = slowest;
  bench.counters["snapshots"] = static_cast<double>(timeline.snapshots());
  bench.counters["ticks"] = static_cast<double>(timeline.endTick());
}
BENCHMARK(BM_ViewerSeek)->Unit(benchmark::kMillisecond);

// Opening an hour's recording in the viewer: the first run through, taking its copies.
void BM_ViewerOpen(benchmark::State& bench) {
  const std::string text = hourOfPlay();
  for (auto _ : bench) {
    auto parsed = parseScript(text);
    Script& script = std::get<Script>(parsed);
    const std::uint64_t proved = provedTick(text, script);
    Timeline timeline(std::move(script), proved);
    benchmark::DoNotOptimize(timeline.endTick());
  }
}
BENCHMARK(BM_ViewerOpen)->Unit(benchmark::kMillisecond);

// The table of 1,000 kept games (500 files of two games each), its cache made: what
// ringhunt --scores and the end of each game spend on the folder.
void BM_KeptListing(benchmark::State& bench) {
  char folderName[] = "/tmp/ringhunt-bench-XXXXXX";
  if (mkdtemp(folderName) == nullptr) {
    bench.SkipWithError("no temporary folder");
    return;
  }
  const std::string folder = folderName;
  const std::string games = folder + "/games";
  makeFolders(games);
  const std::string recording =
      "# ringhunt recording, start tick 1572900\n5 mod\n6 6\n40 2\n80 4\n120 8\n"
      "160 6\n200 2\n260 5\n1000 y\n1400 n\n";
  const auto start = std::chrono::sys_days(std::chrono::year(2026) / 1 / 1);
  for (int i = 0; i < 500; ++i) {
    std::FILE* file =
        std::fopen((games + "/" + keptFileName(start + std::chrono::minutes(i), 1)).c_str(), "wb");
    std::fputs(recording.c_str(), file);
    std::fclose(file);
  }
  const KeptListingOptions options{games, folder + "/games.cache", "bench", {}};
  listKeptGames(options);  // makes the cache
  std::size_t rows = 0;
  for (auto _ : bench) {
    auto listed = listKeptGames(options);
    rows = std::get<KeptFolder>(listed).rows.size();
  }
  bench.counters["games"] = static_cast<double>(rows);
  std::filesystem::remove_all(folder);
}
BENCHMARK(BM_KeptListing)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace ringhunt

BENCHMARK_MAIN();
