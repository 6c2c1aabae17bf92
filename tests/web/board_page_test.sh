#!/usr/bin/env bash
# The page served by the score board (board_page.js). Skipped (status 77) when Node.js, npm
# or Chromium is missing, or the native build has no ringhunt-board.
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
exec node "$here/board_page.js" "$build" "$driver/node_modules" "$native/ringhunt-board"
