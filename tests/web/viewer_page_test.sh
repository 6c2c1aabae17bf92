#!/usr/bin/env bash
# The page's viewer (viewer_page.js) in Chromium, Firefox and WebKit side by side, its
# pictures held to the native replay tool's. Skipped (status 77) when Node.js, npm or an
# engine is missing; RINGHUNT_ENGINES chooses the engines. --measure also times seeks in an
# hour of play.
#   viewer_page_test.sh WEB_BUILD NATIVE_BUILD [--measure]
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$1
native=$2
shift 2
for file in "$build/site/ringhunt_tools.wasm" "$native/ringhunt-replay"; do
  [ -f "$file" ] || { echo "FAIL: no $file"; exit 1; }
done
source "$here/driver.sh"
run_in_engines "$here/viewer_page.js" "$build" "$driver/node_modules" "$native/ringhunt-replay" \
  "$here/../data/midnight.script" "$@"
