#!/usr/bin/env bash
# The page's tools module (page_tools.js) in Chromium, Firefox and WebKit side by side,
# against the window's table and links of the same recordings: the golden scripts, the page
# tests' recordings and one cut short. Skipped (status 77) when Node.js, npm or an engine is
# missing; RINGHUNT_ENGINES chooses the engines.
#   page_tools_test.sh WEB_BUILD NATIVE_BUILD
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$1
native=$2
for file in "$build/site/ringhunt_tools.wasm" "$native/ringhunt-replay"; do
  [ -f "$file" ] || { echo "FAIL: no $file"; exit 1; }
done
if [ ! -x "$native/ringhunt" ]; then
  echo "SKIPPED: $native has no ringhunt (the window's libraries were not found)"
  exit 77
fi
# The tools load with the page, on demand: their size is told beside the program's.
tools=$(($(stat -c %s "$build/site/ringhunt_tools.js") + $(stat -c %s "$build/site/ringhunt_tools.wasm")))
echo "the page's tools: $tools bytes (ringhunt_tools.js and ringhunt_tools.wasm)"
[ "$tools" -lt 153600 ] || { echo "FAIL: the page's tools are $tools bytes, not under 150 KB"; exit 1; }
source "$here/driver.sh"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
games=$work/data/ringhunt/games
mkdir -p "$games"
cp "$here/../data/"*.script "$here/death_game.script" "$here/short_game.script" "$games/"
# A file cut short in the second game of the golden script that plays two.
{ head -n 18 "$here/../data/midnight.script"; echo "# cut short at tick 1100"; } >"$games/cut.script"
XDG_DATA_HOME=$work/data "$native/ringhunt" --scores --json >"$work/scores.json" ||
  { echo "FAIL: ringhunt --scores --json"; exit 1; }
{
  echo '{'
  first=1
  for file in "$games"/*.script; do
    [ "$first" -eq 1 ] || echo ','
    first=0
    printf '"%s": "%s"' "$(basename "$file")" "$("$native/ringhunt-replay" --link "$file")"
  done
  echo '}'
} >"$work/links.json"
run_in_engines "$here/page_tools.js" "$build" "$driver/node_modules" "$work/scores.json" \
  "$work/links.json" "$games"
