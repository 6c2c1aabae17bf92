#!/usr/bin/env bash
# The page in headless Chromium (end_to_end.js), with the pinned playwright-core installed
# under the build folder from npm when it is missing. Skipped (status 77) when Node.js, npm
# or Chromium is missing.
#   end_to_end_test.sh BUILD [end_to_end.js options]
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$1
shift

for page in site fatal; do
  [ -f "$build/$page/index.html" ] || { echo "FAIL: no page in $build/$page"; exit 1; }
done
source "$here/driver.sh"
exec node "$here/end_to_end.js" "$build" "$driver/node_modules" "$@"
