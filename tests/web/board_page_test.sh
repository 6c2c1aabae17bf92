#!/usr/bin/env bash
# The page served by the score board (board_page.js), in Chromium, Firefox and WebKit side by
# side. Skipped (status 77) when Node.js, npm or an engine is missing, or the native build
# has no ringhunt-board; RINGHUNT_ENGINES chooses the engines.
#   board_page_test.sh WEB_BUILD NATIVE_BUILD
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$1
native=$2
[ -f "$build/site/index.html" ] || { echo "FAIL: no page in $build/site"; exit 1; }
if [ ! -x "$native/ringhunt-board" ]; then
  echo "SKIPPED: $native has no ringhunt-board (its libraries were not found)"
  exit 77
fi
source "$here/driver.sh"
run_in_engines "$here/board_page.js" "$build" "$driver/node_modules" "$native/ringhunt-board"
