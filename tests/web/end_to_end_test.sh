#!/usr/bin/env bash
# The page in Chromium, Firefox and WebKit side by side (end_to_end.js), with the pinned
# drivers installed under the build folder from npm when they are missing. Skipped (status
# 77) when Node.js, npm or an engine is missing; RINGHUNT_ENGINES chooses the engines.
#   end_to_end_test.sh BUILD [end_to_end.js options]
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$1
shift

for page in site fatal; do
  [ -f "$build/$page/index.html" ] || { echo "FAIL: no page in $build/$page"; exit 1; }
done
# The program the page loads stays small: its script and its WebAssembly under 200 KB.
size=$(($(stat -c %s "$build/site/ringhunt.js") + $(stat -c %s "$build/site/ringhunt.wasm")))
echo "the page's program: $size bytes (ringhunt.js and ringhunt.wasm)"
[ "$size" -lt 204800 ] || { echo "FAIL: the page's program is $size bytes, not under 200 KB"; exit 1; }
source "$here/driver.sh"
run_in_engines "$here/end_to_end.js" "$build" "$driver/node_modules" "$@"
