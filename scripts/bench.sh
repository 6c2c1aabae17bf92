#!/usr/bin/env bash
# The benchmarks: a Release build in build-bench, every benchmark of ringhunt-bench (extra
# arguments go to it, e.g. --benchmark_filter=Sweep), then the figures against the targets,
# and the score board's under load (bench/board_load.py); with emscripten and node, also the
# replayed game's rate in the node build (build-web, made by scripts/web.sh) against a fifth
# of the native one.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib.sh

build build-bench -DCMAKE_BUILD_TYPE=Release -DRINGHUNT_BENCHMARKS=ON -DRINGHUNT_TESTS=OFF \
  -DRINGHUNT_WINDOW=OFF
json=build-bench/bench.json
./build-bench/bench/ringhunt-bench --benchmark_out="$json" --benchmark_out_format=json "$@"

# The JSON report has one field per line; the summary takes cpu_time per benchmark.
echo
echo "figures on this machine ($(nproc) cores):"
awk '
  function micro(t, unit) {
    if (unit == "ns") return t / 1000
    if (unit == "ms") return t * 1000
    if (unit == "s") return t * 1000000
    return t
  }
  function field(line) { sub(/^[^:]*: */, "", line); gsub(/[",]/, "", line); return line }
  function verdict(ok) { return ok ? "met" : "MISSED" }
  /"name":/ { name = field($0) }
  /"cpu_time":/ { cpu = field($0) + 0 }
  /"time_unit":/ { us[name] = micro(cpu, field($0)) }
  /"frames_per_s":/ { fps[name] = field($0) + 0 }
  /"slowest_ms":/ { slowest[name] = field($0) + 0 }
  END {
    for (n = 6; n <= 101; n++) {
      key = "BM_HunterPass/" n
      if (key in us) printf "  hunter pass, %3d slots            %8.3f us\n", n, us[key]
    }
    for (n = 6; n <= 101; n++) {
      key = "BM_FrameWork/" n
      if (!(key in us)) continue
      if (n == 101) {
        printf "  frame without its wait, 101 slots %8.3f us     target < 5 us: %s\n", us[key],
               verdict(us[key] < 5)
      } else {
        printf "  frame without its wait, %3d slots %8.3f us\n", n, us[key]
      }
    }
    if ("BM_DeathSweep" in us)
      printf "  death sweep                       %8.3f ms     target < 1 ms: %s\n",
             us["BM_DeathSweep"] / 1000, verdict(us["BM_DeathSweep"] < 1000)
    if ("BM_PrintLineScrolling" in us)
      printf "  printLine, 40 characters, scroll  %8.3f us\n", us["BM_PrintLineScrolling"]
    if ("BM_ScreenshotEncoding" in us)
      printf "  screenshot, 1600 x 1200 PNG       %8.3f ms     off the tick path (a tick is 55 ms)\n",
             us["BM_ScreenshotEncoding"] / 1000
    if ("BM_ViewerSeek" in us)
      printf "  viewer seek, one-hour recording   %8.3f ms     slowest %.3f ms, target < 30 ms: %s\n",
             us["BM_ViewerSeek"] / 1000, slowest["BM_ViewerSeek"], verdict(slowest["BM_ViewerSeek"] < 30)
    if ("BM_ViewerOpen" in us)
      printf "  viewer opening an hour's recording %7.1f ms\n", us["BM_ViewerOpen"] / 1000
    if ("BM_KeptListing" in us)
      printf "  kept games' table, 1000 games     %8.3f ms     target < 500 ms: %s\n",
             us["BM_KeptListing"] / 1000, verdict(us["BM_KeptListing"] < 500000)
    if ("BM_ReplayGame" in fps)
      printf "  replayed game with its trace      %8.0f frames/s  target > 50000: %s\n",
             fps["BM_ReplayGame"], verdict(fps["BM_ReplayGame"] > 50000)
  }' "$json"

# The score board's figures, on whole processes, where the board is built.
if [ -x build-bench/ringhunt-board ]; then
  echo
  python3 bench/board_load.py build-bench/ringhunt-board
fi

native_fps=$(awk '/"name": "BM_ReplayGame"/ { seen = 1 }
  seen && /"frames_per_s":/ { gsub(/[",]/, "", $2); print $2 + 0; exit }' "$json")
if [ -z "$native_fps" ]; then
  exit 0
fi
if ! command -v node >/dev/null || ! command -v emcc >/dev/null; then
  echo "  replayed game, node build          skipped: needs emscripten and nodejs"
  exit 0
fi
scripts/web.sh build >/dev/null
wasm_fps=$(node build-web/node/ringhunt-bench-replay.js | awk '$1 == "frames_per_s" { print $2 }')
awk -v wasm="$wasm_fps" -v native="$native_fps" 'BEGIN {
  printf "  replayed game, node build         %8.0f frames/s  target > native / 5 (%.0f): %s\n",
         wasm, native / 5, (wasm > native / 5) ? "met" : "MISSED"
}'
