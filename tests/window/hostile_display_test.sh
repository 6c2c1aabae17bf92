#!/usr/bin/env bash
# The game on displays that make it hard, each on an Xvfb of its own: every depth Xvfb
# offers (the picture shown, or at 8 bits, where no path can show one, the no-display
# report and status 1), a window resized to 32768 x 32768, the window destroyed by another
# client and the X server killed mid-game (each with its recording and trace finished as a
# game cut short), and the statistics line written into a closed pipe.
# Skipped (status 77) when the X tools are missing.
#   hostile_display_test.sh RINGHUNT PROBE RINGHUNT-REPLAY
set -uo pipefail
ringhunt=$1
probe=$2
replay=$3

# shellcheck source=tests/window/x_test_lib.sh
source "$(dirname "$0")/x_test_lib.sh"
skip_without "the display test" Xvfb:xvfb xdotool:xdotool import:imagemagick

clean_game_environment

# start_server DEPTH: an Xvfb of that depth; sets xvfb and DISPLAY.
start_server() {
  rm -f "$work/display"
  Xvfb -displayfd 3 -screen 0 "1024x768x$1" -nolisten tcp 3>"$work/display" \
    2>"$work/xvfb.log" &
  xvfb=$!
  pids+=("$xvfb")
  until_ok 5 test -s "$work/display" || {
    note_failure "Xvfb at depth $1 did not start: $(cat "$work/xvfb.log")"
    return 1
  }
  export DISPLAY=:$(cat "$work/display")
}
stop_server() {
  kill "$xvfb" 2>/dev/null
  wait "$xvfb" 2>/dev/null
}
# start_game [ENV...]: the game at --scale 2 (with $game_args); sets game and window (empty
# if none showed).
start_game() {
  # shellcheck disable=SC2086 # the arguments are split on purpose
  env --default-signal=INT "$@" "$ringhunt" --no-keep --scale 2 ${game_args:-} >"$work/game.out" \
    2>"${game_err:-$work/game.err}" </dev/null &
  game=$!
  pids+=("$game")
  window=$(timeout 5 xdotool search --sync --onlyvisible --pid "$game" 2>/dev/null | head -1)
}
# opening_shown NAME [COLOUR]: the first line of the opening text is in the window: in its
# own colour, or (where the display cannot hold the palette's exact colours) in some colour.
opening_shown() {
  shot "$1" || return 1
  if [ -n "${2:-}" ]; then
    "$probe" "$work/$1.png" colours 1 | grep -qw "$2"
  else
    "$probe" "$work/$1.png" colours 1 | grep -qv "^0 $"
  fi
}
# ended STATUS: the game has ended, or ends within 5 s, with STATUS.
ended() {
  local status
  for _ in $(seq 50); do kill -0 "$game" 2>/dev/null || break; sleep 0.1; done
  if kill -0 "$game" 2>/dev/null; then
    note_failure "still running after 5 s"
    kill "$game"
  fi
  wait "$game"
  status=$?
  [ "$status" -eq "$1" ] || note_failure "exit status $status, expected $1: $(cat "$work/game.err")"
}

for depth in 8 15 16 24 30; do
  step "depth $depth"
  start_server "$depth" || continue
  if [ "$depth" = 30 ]; then
    # The renderer's OpenGL driver leaves a few allocations behind and is unloaded before
    # LeakSanitizer looks, so they cannot even be named to be suppressed.
    start_game ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
  else
    start_game
  fi
  if [ "$depth" = 8 ]; then
    # Neither the window's surface nor a renderer can draw on an 8-bit display.
    ended 1
    grep -q "^ringhunt: no display: the window can show no picture" "$work/game.err" ||
      note_failure "depth 8: reason: $(cat "$work/game.err")"
    grep -q "Illegal function call" "$work/game.out" || note_failure "depth 8: no fatal report"
  elif [ -z "$window" ]; then
    note_failure "depth $depth: no window appeared: $(cat "$work/game.err")"
    kill "$game"
  else
    exact=9
    [ "$depth" -lt 24 ] && exact=""
    until_ok 5 opening_shown "depth$depth" $exact ||
      note_failure "depth $depth: the opening text is not shown"
    xdotool key Escape
    ended 0
    [ -s "$work/game.err" ] && note_failure "depth $depth: standard error: $(cat "$work/game.err")"
  fi
  stop_server
done

start_server 24
step "a window resized to 32768 x 32768"
start_game
if [ -n "$window" ]; then
  timeout 5 xdotool windowsize "$window" 32768 32768
  sleep 2
  if kill -0 "$game" 2>/dev/null; then
    size=$(xdotool getwindowgeometry "$window" | awk '/Geometry/ {print $2}')
    [ "${size%x*}" -le 8192 ] && [ "${size#*x}" -le 8192 ] ||
      note_failure "the window stayed at $size"
    timeout 5 xdotool windowsize --sync "$window" 640 480
    until_ok 5 opening_shown huge-back 9 || note_failure "no picture after the huge window"
    xdotool key Escape
    ended 0
  else
    note_failure "the game ended on the resize: $(cat "$work/game.err")"
    wait "$game"
  fi
else
  note_failure "no window appeared"
fi

# cut_short_whole NAME: the recording $work/NAME.rec says where the game was cut short and
# its replay up to there gives the trace $work/NAME.trace whole.
cut_short_whole() {
  local cut
  cut=$(sed -n 's/^# cut short at tick \([0-9]*\)$/\1/p' "$work/$1.rec")
  [ -n "$cut" ] || {
    note_failure "$1: the recording does not say where it was cut short: $(tail -2 "$work/$1.rec")"
    return
  }
  grep -q '^frame' "$work/$1.trace" || note_failure "$1: the session played no frame"
  "$replay" --max-ticks "$cut" --trace "$work/$1.replay" "$work/$1.rec" ||
    note_failure "$1: the replay failed"
  diff "$work/$1.trace" "$work/$1.replay" >"$work/$1.diff" ||
    note_failure "$1: the replay up to tick $cut differs: $(tail -4 "$work/$1.diff")"
}
# game_under_way: the opening pause ended by a key and a few frames played.
game_under_way() {
  timeout 5 xdotool key 6
  sleep 1
}

step "the window destroyed by another client"
game_args="--record $work/destroyed.rec --trace $work/destroyed.trace"
start_game
unset game_args
game_under_way
timeout 5 xdotool windowclose "$window"
ended 1
[ "$(cat "$work/game.err")" = "ringhunt: the window was destroyed by another program" ] ||
  note_failure "standard error: $(cat "$work/game.err")"
cut_short_whole destroyed

step "the statistics line written into a closed pipe"
game_err=$work/pipe
mkfifo "$game_err"
# The reader opens the pipe and closes it at once, long before the line is written.
(exec 0<"$game_err") &
start_game RINGHUNT_STATS=1
unset game_err
sleep 0.5
xdotool key Escape
ended 0

step "the X server killed mid-game"
game_args="--record $work/lost.rec --trace $work/lost.trace"
start_game RINGHUNT_STATS=1
unset game_args
game_under_way
stop_server
ended 1
head -1 "$work/game.err" | grep -q "^ringhunt: the connection to the X server of display $DISPLAY was lost$" ||
  note_failure "standard error: $(cat "$work/game.err")"
grep -q "^ringhunt: frames [0-9]*, ticks " "$work/game.err" || note_failure "no statistics line"
[ "$(wc -l <"$work/game.err")" -eq 2 ] || note_failure "standard error: $(cat "$work/game.err")"
cut_short_whole lost

finish "hostile displays"
