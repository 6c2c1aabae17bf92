// Timings of the hot paths: the hunter pass, a frame's work, the death sweep, a scrolling
// text line, a whole replayed game with its trace, and a screenshot's encoding.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "app/replay.h"
#include "formats/png.h"
#include "game/frame.h"
#include "game/hunters.h"
#include "game/program.h"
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

// One game steered round a 100 x 120 rectangle, which lasts about two thousand frames, and
// "n" at the prompt well after it is lost.
std::string oneGameScript() {
  std::string script = "1 space\n";
  const char* keys[] = {"6", "2", "4", "8"};
  const int lengths[] = {100, 120, 100, 120};
  int tick = 2;
  for (int side = 0; tick < 4000; ++side) {
    script += std::to_string(tick) + " " + keys[side % 4] + "\n";
    tick += lengths[side % 4];
  }
  return script + "6000 n\n";
}

struct TempScript {
  TempScript() {
    char name[] = "/tmp/ringhunt-bench-XXXXXX";
    const int fd = mkstemp(name);
    if (fd < 0) std::abort();
    path = name;
    const std::string text = oneGameScript();
    if (write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size())) std::abort();
    close(fd);
  }
  ~TempScript() { unlink(path.c_str()); }
  std::string path;
};

// The frames of the game and whether it ran as planned: lost, then ended at the prompt.
struct GameShape {
  long frames = 0;
  bool lostThenEnded = false;
};

GameShape traceShape(const std::string& script) {
  char* text = nullptr;
  std::size_t size = 0;
  std::FILE* trace = open_memstream(&text, &size);
  const int status = runReplay({"--trace", "-", script}, {stdin, trace, stderr});
  std::fclose(trace);
  GameShape shape;
  bool lost = false;
  std::string_view rest(text, size);
  std::string_view last;
  while (!rest.empty()) {
    const std::size_t feed = rest.find('\n');
    last = rest.substr(0, feed);
    rest.remove_prefix(feed + 1);
    if (last.starts_with("frame ")) {
      ++shape.frames;
      if (last.find(" D ") != std::string_view::npos) lost = true;
    }
  }
  shape.lostThenEnded = status == 0 && lost && last.starts_with("end ");
  std::free(text);
  return shape;
}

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

}  // namespace
}  // namespace ringhunt

BENCHMARK_MAIN();
