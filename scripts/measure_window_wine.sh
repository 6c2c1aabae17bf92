#!/usr/bin/env bash
# Measures the Windows build's pacing under Wine, as scripts/measure_window.sh does for the
# Linux window: plays ringhunt.exe under Xvfb for SECONDS (60 by default) at --scale 3 in a
# fresh Wine prefix, steering the ring round every KEY_INTERVAL seconds (2 by default), and
# prints the game's own figures (RINGHUNT_STATS: tick lateness p50, p99 and max, ticks lost)
# beside the CPU use of its process seen from outside (/proc/PID/stat). BUSY_CORES=N keeps N
# cores busy meanwhile, for the figures under load.
#   scripts/measure_window_wine.sh [SECONDS] [WINDOWS_BUILD]     (WINDOWS_BUILD: build-windows)
set -euo pipefail
seconds=${1:-60}
windows_build=${2:-build-windows}
interval=${KEY_INTERVAL:-2}
busy=${BUSY_CORES:-0}
for tool in wine:wine wineserver:wine64 Xvfb:xvfb xdotool:xdotool; do
  command -v "${tool%%:*}" >/dev/null || {
    echo "needs ${tool%%:*} (Debian: apt-get install ${tool#*:})" >&2
    exit 1
  }
done
game_exe=$(readlink -f "$windows_build/ringhunt.exe" 2>/dev/null || true)
[ -f "$game_exe" ] || {
  echo "no ringhunt.exe in $windows_build: build it first (./dev windows)" >&2
  exit 1
}
case "$seconds$interval$busy" in *[!0-9.]*)
  echo "SECONDS, KEY_INTERVAL and BUSY_CORES are numbers" >&2
  exit 2
  ;;
esac

work=$(mktemp -d)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  wineserver -k 2>/dev/null || true
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
export HOME=$work/home WINEPREFIX=$work/home/prefix WINEDEBUG=-all
mkdir -p "$HOME"
echo "making a Wine prefix in $WINEPREFIX" >&2
DISPLAY= wineboot -i >"$work/wineboot.log" 2>&1 || {
  tail -5 "$work/wineboot.log" >&2
  exit 1
}
wineserver -k 2>/dev/null || true
wineserver -w

Xvfb -displayfd 3 -screen 0 1280x1024x24 -noreset -nolisten tcp 3>"$work/display" \
  2>/dev/null &
pids+=($!)
for _ in $(seq 50); do [ -s "$work/display" ] && break || sleep 0.1; done
export DISPLAY=:$(cat "$work/display")
wineserver -p

RINGHUNT_STATS=1 wine "$game_exe" --scale 3 >"$work/out" 2>"$work/stats" </dev/null &
game=$!
pids+=("$game")
for _ in $(seq 200); do
  xdotool search --onlyvisible --pid "$game" >/dev/null 2>&1 && break
  sleep 0.1
done
xdotool search --onlyvisible --pid "$game" >/dev/null 2>&1 || {
  echo "no window appeared: $(cat "$work/stats")" >&2
  exit 1
}
for ((i = 0; i < busy; i++)); do
  (while :; do :; done) &
  pids+=($!)
done

clock_ticks=$(getconf CLK_TCK)
cpu_of() { awk '{print $14 + $15}' "/proc/$1/stat"; }
now() { date +%s.%N; }

# The prefix's wineserver, which does the timers' and the queues' work for the game.
server=
for candidate in $(pgrep -x 'wineserver(64)?'); do
  # Another Wine's server may end meanwhile.
  { tr '\0' '\n' <"/proc/$candidate/environ"; } 2>/dev/null | grep -qxF "WINEPREFIX=$WINEPREFIX" &&
    server=$candidate
done

sleep 2
xdotool key space # the end of the opening pause
start=$(now)
game_start=$(cpu_of "$game")
server_start=$( [ -n "$server" ] && cpu_of "$server" || echo 0)
keys=(6 2 4 8 y)
presses=$(awk -v s="$seconds" -v i="$interval" 'BEGIN { print int(s / i) }')
for ((i = 0; i < presses; i++)); do
  sleep "$interval"
  xdotool key "${keys[i % ${#keys[@]}]}"
done
end=$(now)
game_end=$(cpu_of "$game")
server_end=$( [ -n "$server" ] && cpu_of "$server" || echo 0)
xdotool key Escape
wait "$game" || true

awk -v g0="$game_start" -v g1="$game_end" -v w0="$server_start" -v w1="$server_end" \
  -v s="$start" -v e="$end" -v hz="$clock_ticks" -v busy="$busy" 'BEGIN {
  wall = e - s
  printf "play %.1f s under Wine%s: ringhunt.exe %.2f%% of a core (%.2f s CPU), wineserver %.2f%%\n",
    wall, (busy > 0) ? sprintf(", %d busy cores", busy) : "", 100 * (g1 - g0) / hz / wall,
    (g1 - g0) / hz, 100 * (w1 - w0) / hz / wall
}'
cat "$work/stats"
