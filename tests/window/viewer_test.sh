#!/usr/bin/env bash
# The viewer in a real window on Xvfb: ringhunt --watch on a golden recording, paused at
# ticks reached by the keys 0-9, Page Down and Up, Home and '.', shows exactly the picture
# ringhunt-replay --max-ticks N --screen gives there (compared through F12's screenshot), the
# title tells the tick, the score and the speed, + and - step through the speeds, a link
# made by ringhunt-replay --link plays the same, and Esc ends it with status 0. Under openbox,
# so that the window has its title bar: the README's picture of the viewer goes to SHOTS.
# Skipped (status 77) when the X tools are missing.
#   viewer_test.sh RINGHUNT RINGHUNT-REPLAY DATA DOCS SHOTS
set -uo pipefail
ringhunt=$1
replay=$2
data=$3
docs=$4
readme_pictures=$5

# shellcheck source=tests/window/x_test_lib.sh
source "$(dirname "$0")/x_test_lib.sh"
skip_without "the viewer test" Xvfb:xvfb xdotool:xdotool convert:imagemagick openbox:openbox

source "$(dirname "$0")/x_session.sh"
start_xvfb 1024x768
openbox >"$work/openbox.log" 2>&1 &
pids+=($!)
until_ok 5 sh -c "xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q window" ||
  fail "openbox did not start"
# A window opened while openbox is still setting up is never shown.
sleep 0.5
export XDG_PICTURES_DIR=$work/pictures XDG_DATA_HOME=$work/data
mkdir -p "$XDG_PICTURES_DIR"

game=""
window=""
start_viewer() {
  env --default-signal=INT "$ringhunt" --scale "${2:-1}" --watch "$1" >"$work/game.out" \
    2>"$work/game.err" </dev/null &
  game=$!
  pids+=("$game")
  window=$(timeout 5 xdotool search --sync --onlyvisible --pid "$game" | head -1)
  [ -n "$window" ] || fail "no window appeared"
}
title() { xdotool getwindowname "$window"; }
shown_tick() { title | sed -n 's/^ringhunt: tick \([0-9]*\) .*/\1/p'; }
# moved_from N: the title's tick, once it is no longer N.
moved_from() {
  until_ok 3 sh -c "! xdotool getwindowname $window | grep -q '^ringhunt: tick $1 '" ||
    fail "the tick stayed at $1: $(title)"
  shown_tick
}
titled() { title | grep -q "$1"; }
# shown_at N: paused at tick N (by the title), F12's picture is the replay's at N.
shots=0
shown_at() {
  until_ok 3 titled "tick $1 .*paused" || fail "the title says '$(title)', not tick $1 paused"
  shots=$((shots + 1))
  xdotool key F12
  until_ok 5 sh -c "[ \$(ls '$XDG_PICTURES_DIR' | wc -l) -ge $shots ]" || fail "no screenshot at tick $1"
  local shot
  shot=$(ls -t "$XDG_PICTURES_DIR" | head -1)
  "$replay" --max-ticks "$1" --trace /dev/null --screen "$work/replay-$1.png" --screen-scale 5 \
    "$data/midnight.script" || fail "the replay to $1 failed"
  [ "$(convert "$XDG_PICTURES_DIR/$shot" -depth 8 rgb:- | md5sum)" = \
    "$(convert "$work/replay-$1.png" -depth 8 rgb:- | md5sum)" ] ||
    fail "the picture at tick $1 is not the replay's"
  mv "$XDG_PICTURES_DIR/$shot" "$work/shot-$1.png"
  shots=0
}

step "paused pictures equal the replay's after seeks both ways"
start_viewer "$data/midnight.script"
until_ok 3 titled "^ringhunt: tick [0-9]*  0:0[0-9]  score 0  1x$" || fail "title: $(title)"
xdotool key space 5 # 50 % of 1400 ticks
shown_at 700
xdotool key Next # Page Down: the next kill or death after 700
next=$(moved_from 700)
[ "$next" -gt 700 ] || fail "Page Down went to tick $next"
shown_at "$next"
title | grep -q "score 1" || fail "the score after the kill: $(title)"
xdotool key Prior # Page Up: back to the mark before
before=$(moved_from "$next")
[ "$before" -lt "$next" ] || fail "Page Up went to tick $before"
shown_at "$before"
xdotool key Home period period period
shown_at 3
xdotool key 9 KP_Add plus plus plus plus plus
until_ok 3 titled "16x" || fail "+ did not reach 16x: $(title)"
xdotool key minus
until_ok 3 titled "  8x" || fail "- did not step back: $(title)"
xdotool key Escape
ends_with_status 5 0 "screenshot saved"

step "a link of the recording plays the same in the window"
link=$("$replay" --link "$data/midnight.script") || fail "--link failed"
start_viewer "https://example.org/ringhunt/$link"
xdotool key space 5
shown_at 700
xdotool key Escape
ends_with_status 5 0 "screenshot saved"

step "the README's picture: the viewer paused late in the long game, at 2x"
start_viewer "$docs/long_game.script" 2
xdotool key space 9 plus
until_ok 3 titled "2x  paused" || fail "title: $(title)"
sleep 0.5
mkdir -p "$readme_pictures"
import -frame -window "$window" "$readme_pictures/viewer.png" 2>/dev/null ||
  import -frame -window "$window" "$readme_pictures/viewer.png" || fail "no picture of the viewer"
xdotool key Escape
ends_with_status 5 0

step "a hostile link is one line and no window"
timeout 10 "$ringhunt" --watch "#r=$(head -c 40000 /dev/zero | tr '\0' A)" >/dev/null 2>"$work/bad.err"
[ $? -eq 2 ] && [ "$(wc -l <"$work/bad.err")" -eq 1 ] || fail "a hostile link: $(head -c 300 "$work/bad.err")"

finish "viewer"
