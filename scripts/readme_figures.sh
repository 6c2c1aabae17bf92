#!/usr/bin/env bash
# The figures the README states, measured anew on this machine, each beside the README's own
# words so a stale one shows: the page's files (build-web/site), the Windows zip
# (build-windows), a whole game's GIF (docs/long_game.script through build/ringhunt-replay),
# the screenshot's encoding and the replay's rates (build-bench's ringhunt-bench, and the
# node build's), with --windows the Windows build's first and cached runs, timed in a
# copy of the checkout with a library cache of its own (some minutes; the libraries'
# sources are fetched again), and with --pacing one round of the pacing figures: the window
# on Linux and under Wine (scripts/measure_window.sh, measure_window_wine.sh, 60 s each) and
# the page without a pad in each engine (scripts/measure_page.sh, 30 s each; about five
# minutes in all). A figure whose build is missing is named, not measured.
#   scripts/readme_figures.sh [--windows] [--pacing]
set -euo pipefail
cd "$(dirname "$0")/.."
windows=0
pacing=0
for option in "$@"; do
  case "$option" in
    --windows) windows=1 ;;
    --pacing) pacing=1 ;;
    *) echo "usage: scripts/readme_figures.sh [--windows] [--pacing]" >&2; exit 2 ;;
  esac
done

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# bytes N: N with thousands separated by commas.
bytes() {
  awk -v n="$1" 'BEGIN {
    s = sprintf("%d", n); out = ""
    while (length(s) > 3) { out = "," substr(s, length(s) - 2) out; s = substr(s, 1, length(s) - 3) }
    print s out }'
}
# readme PATTERN: the README's words that state a figure (an extended regular expression);
# empty when the README no longer says it so.
# Lines are joined first, since a sentence may wrap anywhere.
readme() { echo "    README: \"$(tr '\n' ' ' <README.md | grep -oE "$1" | head -n 1 | tr -s ' ')\""; }
missing() { echo "$1: not measured, $2"; }

site=build-web/site
if [ -f "$site/ringhunt.wasm" ]; then
  page_files=(index.html page.js page_controls.js page_pads.js page_board.js screenshot.js
    page_viewer.js page_tools.js ringhunt.js ringhunt.wasm)
  total=0
  for file in "${page_files[@]}"; do total=$((total + $(stat -c %s "$site/$file"))); done
  program=$(($(stat -c %s "$site/ringhunt.wasm") + $(stat -c %s "$site/ringhunt.js")))
  echo "the page's files: $(bytes "$total") B together, $(bytes "$program") B of them the .wasm and ringhunt.js"
  readme "about [0-9,.]+ KB together,[[:space:]]+[0-9,.]+ KB of them"
  tools=$(($(stat -c %s "$site/ringhunt_tools.wasm") + $(stat -c %s "$site/ringhunt_tools.js")))
  echo "the page's tools: $(bytes "$tools") B, ringhunt_tools.wasm and ringhunt_tools.js"
  readme "ringhunt_tools.js.,[[:space:]]+[0-9,.]+ KB"
else
  missing "the page's files" "no $site/ringhunt.wasm (scripts/web.sh build)"
fi

zip=$(ls build-windows/ringhunt-*-windows-x86_64.zip 2>/dev/null | head -n 1 || true)
if [ -n "$zip" ]; then
  echo "the Windows zip: $(bytes "$(stat -c %s "$zip")") B"
  readme "the zip is about [0-9.]+ MB"
else
  missing "the Windows zip" "none in build-windows (./dev windows)"
fi

if [ -x build/ringhunt-replay ]; then
  gif=$scratch/game.gif
  frames=$(build/ringhunt-replay --gif "$gif" docs/long_game.script | grep -c '^frame')
  echo "a whole game's GIF (docs/long_game.script): $(bytes "$frames") frames, $(bytes "$(stat -c %s "$gif")") B"
  readme "a whole game of about [0-9,]+ frames( \([^)]*\))? comes to about [0-9,.]+ [KM]B"
else
  missing "a game's GIF" "no build/ringhunt-replay (cmake --build build)"
fi

if [ -x build-bench/bench/ringhunt-bench ]; then
  build-bench/bench/ringhunt-bench --benchmark_filter='Screenshot|ReplayGame' \
    --benchmark_format=json 2>/dev/null >"$scratch/bench.json" || true
  awk '/"name":/ { gsub(/[",]/, "", $2); name = $2 }
    /"real_time":/ { time[name] = $2 + 0 }
    /"frames_per_s":/ { fps[name] = $2 + 0 }
    END {
      if ("BM_ScreenshotEncoding" in time)
        printf "the screenshot'"'"'s encoding: %.1f ms\n", time["BM_ScreenshotEncoding"]
      if ("BM_ReplayGame" in fps)
        printf "a replayed game natively: %.0f frames/s\n", fps["BM_ReplayGame"]
    }' "$scratch/bench.json"
  readme "encoded on a thread of its own \(about [0-9 to]+ ms"
  if [ -f build-web/node/ringhunt-bench-replay.js ] && command -v node >/dev/null; then
    echo "a replayed game in the node build: $(node build-web/node/ringhunt-bench-replay.js |
      awk '$1 == "frames_per_s" { print $2 }') frames/s"
  fi
else
  missing "the benchmarks' figures" "no build-bench (./dev bench)"
fi

if [ "$windows" -eq 1 ]; then
  work=$scratch/windows
  mkdir -p "$work"
  git ls-files -z --cached --others --exclude-standard | tar -cf - --null -T - |
    tar -xf - -C "$work" --one-top-level=ringhunt
  first_start=$(date +%s.%N)
  (cd "$work/ringhunt" && RINGHUNT_WINDOWS_CACHE=$work/cache scripts/windows.sh) >"$work/first.log" 2>&1 || {
    tail -n 20 "$work/first.log" >&2
    exit 1
  }
  first_end=$(date +%s.%N)
  (cd "$work/ringhunt" && RINGHUNT_WINDOWS_CACHE=$work/cache scripts/windows.sh) >"$work/again.log" 2>&1
  again_end=$(date +%s.%N)
  awk -v a="$first_start" -v b="$first_end" -v c="$again_end" -v jobs="$(( $(nproc) < 6 ? $(nproc) : 6 ))" 'BEGIN {
    printf "the Windows build (%d jobs): first run %.1f min, again with nothing changed %.1f s\n",
      jobs, (b - a) / 60, c - b }'
  readme "first[[:space:]]+run takes [0-9.]+ to [0-9.]+ minutes"
fi

if [ "$pacing" -eq 1 ]; then
  echo "load average: $(cut -d ' ' -f 1-3 /proc/loadavg)"
  if [ -x build/ringhunt ]; then
    echo "the Linux window, 60 s:"
    scripts/measure_window.sh 60 build/ringhunt 2>&1 | sed 's/^/  /' || echo "  (it failed)"
    readme "the Linux window: CPU, tick lateness[^|]*\\| [^|]+"
  else
    missing "the Linux window's pacing" "no build/ringhunt (cmake --build build)"
  fi
  if [ -f build-windows/ringhunt.exe ]; then
    echo "the window under Wine, 60 s:"
    scripts/measure_window_wine.sh 60 build-windows 2>&1 | grep -v '^making a Wine prefix' |
      sed 's/^/  /' || echo "  (it failed)"
    readme "the window under Wine: tick lateness[^|]*\\| [^|]+"
  else
    missing "the window's pacing under Wine" "no build-windows/ringhunt.exe (./dev windows)"
  fi
  if [ -f build-web/site/index.html ]; then
    echo "the page, no pad, 30 s in each engine:"
    PADS=no scripts/measure_page.sh 30 1 build-web 2>&1 | grep -v '^-- round' | sed 's/^/  /' ||
      echo "  (it failed)"
    for engine in Chromium Firefox WebKit; do
      readme "the page in $engine: tick lateness[^|]*\\| [^|]+"
    done
  else
    missing "the page's pacing" "no build-web/site (scripts/web.sh build)"
  fi
fi
