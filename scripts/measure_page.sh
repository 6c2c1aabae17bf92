#!/usr/bin/env bash
# Measures the page's pacing and CPU use in headless Chromium (tests/web/measure_page.js):
# for each web build folder, in ROUNDS interleaved rounds (2 by default), with no pad and
# with a stand-in pad plugged in, the tick lateness in the opening pause and over a game of
# SECONDS (30 by default), and the browser's CPU share over the game. Several folders (the
# page built from two revisions) are measured side by side.
#   scripts/measure_page.sh [SECONDS] [ROUNDS] [WEB_BUILD...]     (WEB_BUILD: build-web)
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-30}
rounds=${2:-2}
shift $(($# < 2 ? $# : 2))
builds=("$@")
[ ${#builds[@]} -gt 0 ] || builds=(build-web)
for folder in "${builds[@]}"; do
  [ -f "$folder/site/index.html" ] || {
    echo "no page in $folder/site: build it first (scripts/web.sh build)" >&2
    exit 1
  }
done
here=$PWD/tests/web
build=${builds[0]}
source "$here/driver.sh"
exec node "$here/measure_page.js" "$driver/node_modules" "$seconds" "$rounds" "${builds[@]}"
