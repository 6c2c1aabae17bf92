#!/usr/bin/env bash
# Measures the windowed game's pacing and CPU use under Xvfb: plays for SECONDS (60 by
# default) at --scale 3, steering the ring round now and then, and prints the game's own
# figures (RINGHUNT_STATS) beside its CPU use as the kernel counts it from outside
# (/proc/PID/stat), for the whole run and for the play alone.
#   scripts/measure_window.sh [SECONDS] [RINGHUNT]     (RINGHUNT: build/ringhunt)
# Extra ringhunt options may follow in RINGHUNT_OPTIONS, e.g. RINGHUNT_OPTIONS=--fullscreen.
set -euo pipefail
seconds=${1:-60}
ringhunt=${2:-build/ringhunt}
for tool in Xvfb xdotool; do
  command -v "$tool" >/dev/null || {
    echo "needs $tool (Debian: apt-get install xvfb xdotool)" >&2
    exit 1
  }
done
[ -x "$ringhunt" ] || {
  echo "no program at $ringhunt: build first (./dev test, or cmake --build build)" >&2
  exit 1
}

work=$(mktemp -d)
pids=()
trap 'for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done; wait 2>/dev/null; rm -rf "$work"' EXIT

Xvfb -displayfd 3 -screen 0 1280x1024x24 -noreset -nolisten tcp 3>"$work/display" \
  2>/dev/null &
pids+=($!)
xvfb=$!
for _ in $(seq 50); do [ -s "$work/display" ] && break || sleep 0.1; done
export DISPLAY=:$(cat "$work/display")

# shellcheck disable=SC2086 # options are split on purpose
RINGHUNT_STATS=1 "$ringhunt" --no-keep --scale 3 ${RINGHUNT_OPTIONS:-} 2>"$work/stats" &
game=$!
pids+=("$game")
window=$(timeout 5 xdotool search --sync --onlyvisible --pid "$game" | head -1)

clock_ticks=$(getconf CLK_TCK)
# CPU time of a process in clock ticks: user and system, fields 14 and 15.
cpu_of() { awk '{print $14 + $15}' "/proc/$1/stat"; }
now() { date +%s.%N; }

sleep 1
xdotool key space # the end of the opening pause
start=$(now)
game_start=$(cpu_of "$game")
xvfb_start=$(cpu_of "$xvfb")
keys=(6 2 4 8 y)
for ((i = 0; i * 2 < seconds; i++)); do
  sleep 2
  xdotool key "${keys[i % ${#keys[@]}]}"
done
end=$(now)
game_end=$(cpu_of "$game")
xvfb_end=$(cpu_of "$xvfb")
total=$(cpu_of "$game")
xdotool key Escape
wait "$game" || true

awk -v g0="$game_start" -v g1="$game_end" -v x0="$xvfb_start" -v x1="$xvfb_end" \
  -v t="$total" -v s="$start" -v e="$end" -v hz="$clock_ticks" 'BEGIN {
  wall = e - s
  printf "play %.1f s: ringhunt %.2f%% of a core (%.2f s CPU), Xvfb %.2f%%; ", wall,
    100 * (g1 - g0) / hz / wall, (g1 - g0) / hz, 100 * (x1 - x0) / hz / wall
  printf "ringhunt over its whole run %.2f s CPU\n", t / hz
}'
cat "$work/stats"
