#!/usr/bin/env bash
# The games the page keeps (kept_games.js) in Chromium, Firefox and WebKit side by side, against
# the native table; the picture each engine's viewer showed paused on ringhunt-replay's link
# against the replay tool's at that tick; then the link Copy link made in Chromium watched in
# the window on Xvfb (ringhunt --watch LINK): paused half-way, its picture is
# ringhunt-replay's at that tick for the page's recording. Skipped (status 77) when Node.js, npm, an engine, the native programs
# or the X tools are missing; RINGHUNT_ENGINES chooses the engines.
#   kept_games_test.sh WEB_BUILD NATIVE_BUILD
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$1
native=$2
[ -f "$build/site/index.html" ] || { echo "FAIL: no page in $build/site"; exit 1; }
for program in ringhunt ringhunt-replay; do
  if [ ! -x "$native/$program" ]; then
    echo "SKIPPED: $native has no $program"
    exit 77
  fi
done
# shellcheck source=tests/window/x_session.sh
source "$here/../window/x_session.sh"
source "$here/driver.sh"
run_in_engines "$here/kept_games.js" "$build" "$driver/node_modules" "$native" "$work/links" ||
  fail "the page's kept games"

skip_without "the page's viewer pictures and the window's" convert:imagemagick
# same_picture PNG TICK RECORDING: the picture is ringhunt-replay's of RECORDING at TICK.
same_picture() {
  "$native/ringhunt-replay" --max-ticks "$2" --trace /dev/null --screen "$work/replay.png" \
    --screen-scale 5 "$3" || fail "the replay to $2 failed"
  [ "$(convert "$1" -depth 8 rgb:- | md5sum)" = "$(convert "$work/replay.png" -depth 8 rgb:- | md5sum)" ]
}
for folder in "$work"/links/*/; do
  engine=$(basename "$folder")
  step "$engine: the page watching ringhunt-replay's link shows the replay's picture"
  same_picture "$folder/viewer.png" "$(cat "$folder/viewer-tick.txt")" "$folder/page-recording.txt" ||
    fail "$engine: the viewer's picture at tick $(cat "$folder/viewer-tick.txt") is not the replay's"
done

link_file=$work/links/chromium/page-link.txt
if [ ! -f "$link_file" ]; then
  echo "the page's link is not watched in the window: Chromium was not among the engines"
  exit 0
fi
skip_without "the page's link in the window" Xvfb:xvfb xdotool:xdotool
step "the link Copy link made in the page plays that recording in the window"
start_xvfb 1024x768
export XDG_PICTURES_DIR=$work/pictures XDG_DATA_HOME=$work/data
mkdir -p "$XDG_PICTURES_DIR"
recording=$work/links/chromium/page-recording.txt
env --default-signal=INT "$native/ringhunt" --watch "$(cat "$link_file")" >"$work/game.out" \
  2>"$work/game.err" </dev/null &
game=$!
pids+=("$game")
window=$(timeout 5 xdotool search --sync --onlyvisible --pid "$game" | head -1)
[ -n "$window" ] || fail "no window appeared: $(cat "$work/game.err")"
until_ok 3 sh -c "xdotool getwindowname $window | grep -q '^ringhunt: tick '" ||
  fail "the viewer's title: $(xdotool getwindowname "$window")"
xdotool key space 5
until_ok 3 sh -c "xdotool getwindowname $window | grep -q 'paused'" ||
  fail "the viewer did not pause: $(xdotool getwindowname "$window")"
tick=$(xdotool getwindowname "$window" | sed -n 's/^ringhunt: tick \([0-9]*\) .*/\1/p')
[ -n "$tick" ] && [ "$tick" -gt 0 ] || fail "the title names no tick: $(xdotool getwindowname "$window")"
xdotool key F12
until_ok 5 sh -c "[ -n \"\$(ls '$XDG_PICTURES_DIR')\" ]" || fail "no screenshot at tick $tick"
sleep 0.3
shot=$XDG_PICTURES_DIR/$(ls "$XDG_PICTURES_DIR" | head -1)
same_picture "$shot" "$tick" "$recording" ||
  fail "the window's picture at tick $tick is not the replay's of the page's recording"
xdotool key Escape
ends_with_status 5 0 "screenshot saved"
finish "the page's kept games and links"
