#!/usr/bin/env bash
# The game in a real window, as a player meets it, on Xvfb under the openbox window manager:
# the opening text in its colours, the pause that F11 leaves alone and Shift ends, the ring
# steered with the main-row digits and with the keypad under Num Lock, fullscreen and back,
# minimising, resizing, the window's icon, the cursor keys under --arrow-keys, Print Screen's
# picture, and the ends: Esc, the window manager's close, SIGTERM and SIGINT, each with
# status 0.
# Skipped (status 77) when the X tools are missing.
#   end_to_end_test.sh RINGHUNT PROBE
set -uo pipefail
ringhunt=$1
probe=$2

# shellcheck source=tests/window/x_test_lib.sh
source "$(dirname "$0")/x_test_lib.sh"
skip_without "the window test" Xvfb:xvfb xdotool:xdotool import:imagemagick openbox:openbox \
  xprop:x11-utils

source "$(dirname "$0")/x_session.sh"
start_xvfb 1280x1024
# Screenshots go here, never into the home folder of whoever runs the test.
export XDG_PICTURES_DIR=$work/pictures
mkdir -p "$XDG_PICTURES_DIR"
# Debian's openbox takes Print Screen for a screenshot tool of its own; the game is to have it.
openbox_options=()
if [ -f /etc/xdg/openbox/rc.xml ]; then
  sed '/<keybind key="\(A-\)\?Print">/,/<\/keybind>/d' /etc/xdg/openbox/rc.xml >"$work/openbox-rc.xml"
  openbox_options=(--config-file "$work/openbox-rc.xml")
fi
openbox "${openbox_options[@]}" >"$work/openbox.log" 2>&1 &
pids+=($!)
until_ok 5 sh -c 'xprop -root _NET_SUPPORTING_WM_CHECK | grep -q "window id"' ||
  fail "openbox did not start"

game=""
window=""
start_game() {
  # A script's background job starts with SIGINT ignored; a player's terminal gives it as
  # the default, which is what the program is to handle.
  env --default-signal=INT "$ringhunt" --no-keep "$@" >"$work/game.out" 2>"$work/game.err" </dev/null &
  game=$!
  pids+=("$game")
  window=$(timeout 5 xdotool search --sync --onlyvisible --pid "$game" | head -1)
  [ -n "$window" ] || fail "no window appeared"
  until_ok 5 opening_shown || fail "the opening text did not appear"
}
colours_in_row() { "$probe" "$work/$1.png" colours "$2"; }
opening_shown() { shot opening && colours_in_row opening 1 | grep -qw 9; }
geometry() { xdotool getwindowgeometry "$window" | awk '/Geometry/ {print $2}'; }
has_geometry() { [ "$(geometry)" = "$1" ]; }

# moving DIRECTION NAME: the ring moves that way between two screenshots a few frames apart,
# so the game goes on. (A ring that stood still would soon have the hunters on its centre.)
# A window that just changed size may show its new picture a moment later: three tries.
moving() {
  for _ in 1 2 3; do
    shot "$2-a"
    sleep 0.3
    shot "$2-b"
    ring_moves "$1" "$2-a" "$2-b" >/dev/null && return 0
  done
  return 1
}

# room_to_move RIGHT LEFT: takes the shot "before" of a ring with room to move both ways,
# first steering a ring near an edge away from it with the keys RIGHT and LEFT.
room_to_move() {
  shot before
  local x
  x=$("$probe" "$work/before.png" ring | awk '{print $1}' | sort -n | head -1)
  if [ -n "$x" ] && { [ "$x" -lt 60 ] || [ "$x" -gt 250 ]; }; then
    xdotool key "$([ "$x" -lt 60 ] && echo "$1" || echo "$2")"
    sleep 3
    xdotool key 5
    sleep 0.2
    shot before
  fi
}

step "the opening text in its colours"
start_game --scale 2
for check in "1 9" "3 6" "13 12"; do
  row=${check% *}
  colour=${check#* }
  found=$(colours_in_row opening "$row")
  # Black, the line's colour, and perhaps a blended edge (-1); nothing else.
  echo "$found" | grep -qw "$colour" || fail "row $row shows no colour $colour ($found)"
  for c in $found; do
    [ "$c" = 0 ] || [ "$c" = "$colour" ] || [ "$c" = -1 ] ||
      fail "row $row shows colour $c besides $colour"
  done
done
"$probe" "$work/opening.png" size | grep -qx "640 480" || fail "the window is not 640 x 480"
# (Read whole first: grep -q would stop reading the long picture and fail xprop's write.)
xprop -id "$window" _NET_WM_ICON >"$work/icon.txt"
grep -q "Icon (64 x 64)" "$work/icon.txt" || fail "the window has no icon: $(head -c 200 "$work/icon.txt")"

# (The Alt of Alt+Enter is a key-down like any Shift or Ctrl, and would end it.)
step "F11 does not end the pause"
xdotool key F11
until_ok 3 has_geometry 1280x1024 || fail "F11 did not go fullscreen ($(geometry))"
xdotool key F11
until_ok 3 has_geometry 640x480 || fail "F11 did not leave fullscreen ($(geometry))"
sleep 0.3
opening_shown || fail "F11 ended the pause"

step "Shift alone ends the pause"
xdotool key shift
until_ok 3 sh -c "import -window $window $work/play.png && ! $probe $work/play.png colours 1 | grep -qw 9" ||
  fail "the opening stayed after Shift"

step "main-row 6 moves the ring right"
room_to_move 6 4
xdotool key 6
sleep 0.6
shot main-row
ring_moves right before main-row >/dev/null || fail "the ring did not move right on 6"

step "keypad 6 under Num Lock moves the ring right"
xdotool key 5
sleep 0.2
shot stopped
xdotool key Num_Lock
xdotool key KP_Right
sleep 0.6
shot keypad
ring_moves right stopped keypad >/dev/null || fail "the ring did not move right on keypad 6"
xdotool key KP_Left # keypad 4: and back

step "fullscreen and back"
xdotool key F11
until_ok 3 has_geometry 1280x1024 || fail "F11 did not go fullscreen ($(geometry))"
moving left fullscreen || fail "the game does not go on in fullscreen"
xdotool key KP_Right
xdotool key alt+Return
until_ok 3 has_geometry 640x480 || fail "Alt+Enter did not leave fullscreen ($(geometry))"
moving right windowed || fail "the game does not go on after fullscreen"

step "minimised and back"
xdotool key KP_Left
xdotool windowminimize --sync "$window"
sleep 0.5
xdotool windowactivate --sync "$window" 2>/dev/null || xdotool windowmap --sync "$window"
until_ok 3 sh -c "xwininfo -id $window | grep -q IsViewable" || fail "the window did not come back"
sleep 0.2
moving left restored || fail "the game does not go on after minimising"

step "resized"
xdotool key KP_Right
# Wider than 4:3, and 960 pixels of picture across: a whole 3 per pixel, so that the probe
# reads the one-pixel dots back without the blend a fractional width gives them.
xdotool windowsize --sync "$window" 1100 720
until_ok 3 has_geometry 1100x720 || fail "the window was not resized ($(geometry))"
moving right resized || fail "the game does not go on after resizing"
for corner in "0,0" "1099,719" "60,360"; do # bars left and right of the 960 x 720 picture
  pixel=$(convert "$work/resized-b.png" -format "%[pixel:p{$corner}]" info:)
  case "$pixel" in
    "srgb(0,0,0)" | "black") ;;
    *) fail "the border at $corner is $pixel, not black" ;;
  esac
done

step "Esc ends it with status 0 within 2 s"
xdotool key Escape
ends_with_status 2 0
[ -z "$(xdotool search --pid "$game" 2>/dev/null)" ] || fail "a window stayed after the end"

step "the window manager's close ends it with status 0"
start_game --scale 1
xdotool windowactivate --sync "$window" 2>/dev/null
xdotool key alt+F4 # openbox's close
ends_with_status 2 0

for signal in TERM INT; do
  step "SIG$signal ends it with status 0"
  start_game --scale 1
  kill -"$signal" "$game"
  ends_with_status 2 0
done

step "--arrow-keys: the cursor keys steer"
start_game --scale 2 --arrow-keys
xdotool key shift
until_ok 3 sh -c "import -window $window $work/play.png && ! $probe $work/play.png colours 1 | grep -qw 9" ||
  fail "the opening stayed after Shift"
room_to_move Right Left
xdotool key Right
sleep 0.6
shot arrow
ring_moves right before arrow >/dev/null || fail "the ring did not move right on the Right key"

step "Print Screen saves the picture as it stands, and the game goes on"
xdotool key 5 # the ring stands still, so the window and the file can be compared
sleep 0.3
shot standing
xdotool key Print
until_ok 5 grep -q "screenshot saved" "$work/game.err" || fail "no screenshot: $(cat "$work/game.err")"
saved=$(ls "$XDG_PICTURES_DIR")
[[ "$saved" =~ ^ringhunt-[0-9]{8}-[0-9]{6}\.png$ ]] || fail "screenshot files: $saved"
grep -qxF "ringhunt: screenshot saved to '$XDG_PICTURES_DIR/$saved'" "$work/game.err" ||
  fail "standard error: $(cat "$work/game.err")"
cp "$XDG_PICTURES_DIR/$saved" "$work/saved.png"
"$probe" "$work/saved.png" size | grep -qx "1600 1200" ||
  fail "the screenshot is $("$probe" "$work/saved.png" size)"
[ "$("$probe" "$work/saved.png" off-palette)" = 0 ] ||
  fail "the screenshot has colours outside the palette"
"$probe" "$work/saved.png" ring >"$work/saved.ring"
"$probe" "$work/standing.png" ring >"$work/standing.ring"
grep -qxFf "$work/standing.ring" "$work/saved.ring" ||
  fail "the ring is not where the window shows it: $(cat "$work/saved.ring") vs $(cat "$work/standing.ring")"
xdotool key Left
moving left after-screenshot || fail "the game does not go on after Print Screen"
xdotool key Escape
until_ok 2 sh -c "! kill -0 $game 2>/dev/null" || fail "still running after Esc"
wait "$game" || fail "exit status $? after Esc"
[ "$(wc -l <"$work/game.err")" -eq 1 ] || fail "standard error: $(cat "$work/game.err")"

echo "window test: ok"
