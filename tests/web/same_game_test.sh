#!/usr/bin/env bash
# The page as a host of the same rank (same_game.js): its recordings and traces against the
# native ringhunt-replay in NATIVE_BUILD, in Chromium, Firefox and WebKit side by side.
# Skipped (status 77) when Node.js, npm or an engine is missing; RINGHUNT_ENGINES chooses the
# engines.
#   same_game_test.sh WEB_BUILD NATIVE_BUILD
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$1
native=$2
[ -f "$build/site/index.html" ] || { echo "FAIL: no page in $build/site"; exit 1; }
[ -x "$native/ringhunt-replay" ] || { echo "FAIL: no $native/ringhunt-replay"; exit 1; }
source "$here/driver.sh"
run_in_engines "$here/same_game.js" "$build" "$driver/node_modules" "$native/ringhunt-replay"
