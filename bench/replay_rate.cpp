// The replayed game's rate where Google Benchmark does not run: the node build, which
// scripts/bench.sh sets beside the native ringhunt-bench's figure. The same game as there,
// played over and over in process with its trace to /dev/null; after a second of warm-up
// (node compiles the hot code anew while it runs) it prints the frames per second of the
// fastest of several timed rounds: `frames_per_s N`.
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "app/replay.h"
#include "bench/replay_game.h"

namespace {

using Clock = std::chrono::steady_clock;

// Replays until at least `span` has passed; the frames per second over the round.
double replayRound(const std::vector<std::string>& args, std::FILE* sink, long frames,
                   Clock::duration span) {
  const Clock::time_point start = Clock::now();
  long games = 0;
  Clock::duration elapsed{};
  do {
    if (ringhunt::runReplay(args, {stdin, sink, stderr}) != 0) return -1;
    ++games;
    elapsed = Clock::now() - start;
  } while (elapsed < span);
  return static_cast<double>(games * frames) / std::chrono::duration<double>(elapsed).count();
}

}  // namespace

int main() {
  const ringhunt::TempScript script;
  const ringhunt::GameShape shape = ringhunt::traceShape(script.path);
  if (!shape.lostThenEnded) {
    std::fprintf(stderr, "replay_rate: the game no longer ends in a loss and then 'n'\n");
    return 1;
  }
  std::FILE* sink = std::fopen("/dev/null", "w");
  if (sink == nullptr) return 1;
  const std::vector<std::string> args{"--trace", "-", script.path};
  double best = replayRound(args, sink, shape.frames, std::chrono::seconds(1));
  for (int round = 0; round < 5 && best > 0; ++round) {
    const double rate = replayRound(args, sink, shape.frames, std::chrono::milliseconds(500));
    if (rate < 0) best = rate;
    if (rate > best) best = rate;
  }
  std::fclose(sink);
  if (best < 0) {
    std::fprintf(stderr, "replay_rate: the replay failed\n");
    return 1;
  }
  std::printf("frames %ld\nframes_per_s %.0f\n", shape.frames, best);
  return 0;
}
