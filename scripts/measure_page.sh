#!/usr/bin/env bash
# Measures the page's pacing and CPU use in each browser engine (tests/web/measure_page.js):
# for each engine and each web build folder, in ROUNDS interleaved rounds (2 by default),
# with no pad and with a stand-in pad plugged in, the tick lateness in the opening pause and
# over a game of SECONDS (30 by default), and the CPU share of all the browser's processes
# over the game. Several folders (the page built from two revisions) are measured side by
# side. RINGHUNT_ENGINES picks the engines (by default "chromium firefox webkit"; WebKit runs
# on an X server of its own), PADS=no or PADS=yes only one of the two pad cases.
#   scripts/measure_page.sh [SECONDS] [ROUNDS] [WEB_BUILD...]     (WEB_BUILD: build-web)
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-30}
rounds=${2:-2}
shift $(($# < 2 ? $# : 2))
builds=("$@")
[ ${#builds[@]} -gt 0 ] || builds=(build-web)
pads=${PADS:-both}
case "$seconds$rounds" in *[!0-9.]* | "")
  echo "SECONDS and ROUNDS are numbers" >&2
  exit 2
  ;;
esac
case "$pads" in both | no | yes) ;; *)
  echo "PADS is both, no or yes" >&2
  exit 2
  ;;
esac
for folder in "${builds[@]}"; do
  [ -f "$folder/site/index.html" ] || {
    echo "no page in $folder/site: build it first (scripts/web.sh build)" >&2
    exit 1
  }
done
here=$PWD/tests/web
build=${builds[0]}
source "$here/driver.sh"
command=(node "$here/measure_page.js" "$driver/node_modules" "$seconds" "$rounds" "$pads"
  "$(echo $engines | tr ' ' ',')" "${builds[@]}")
case " $engines " in *" webkit "*) command=(xvfb-run -a -s "-screen 0 1920x1200x24" "${command[@]}") ;; esac
exec "${command[@]}"
