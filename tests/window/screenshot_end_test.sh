#!/usr/bin/env bash
# Print Screen against a hostile desktop, on an Xvfb of its own: user-dirs.dirs a named pipe
# (the screenshot still saved, and Esc still ending the game at once) and a pictures folder
# with a newline in its name (the screenshot's line still one line), and a file size limit
# that the screenshot and the trace reach (each reported once, no cut picture left, the game
# going on, the trace ending on its last whole line and the recording ended where it was cut
# short). The game is killed when it outlives its deadline, so a hang fails the test instead
# of holding it.
# Skipped (status 77) when the X tools are missing.
#   screenshot_end_test.sh RINGHUNT
set -uo pipefail
ringhunt=$1

# shellcheck source=tests/window/x_session.sh
source "$(dirname "$0")/x_session.sh"
skip_without "the screenshot test" Xvfb:xvfb xdotool:xdotool
game=""
# The game is no job of the shared clean-up's, whose plain kill a hung game would outlive.
trap '[ -n "$game" ] && kill -KILL "$game" 2>/dev/null; _test_lib_cleanup' EXIT
start_xvfb 1024x768

# start_game ENV...: the game with that environment; sets game, and window once it shows.
start_game() {
  env --default-signal=INT "$@" "$ringhunt" --no-keep --scale 2 >"$work/game.out" 2>"$work/game.err" \
    </dev/null &
  game=$!
  window=$(timeout 5 xdotool search --sync --onlyvisible --pid "$game" | head -1)
  [ -n "$window" ] || fail "no window appeared: $(cat "$work/game.err")"
}
# ends_within SECONDS: the game exits with status 0 in time, else is killed and fails.
ends_within() {
  local status
  if ! until_ok "$1" sh -c "! kill -0 $game 2>/dev/null"; then
    kill -KILL "$game"
    wait "$game"
    game=""
    fail "still running $1 s after Esc: $(cat "$work/game.err")"
  fi
  wait "$game"
  status=$?
  game=""
  [ "$status" -eq 0 ] || fail "exit status $status after Esc: $(cat "$work/game.err")"
}

step "user-dirs.dirs is a named pipe"
home=$work/home
mkdir -p "$home/Pictures" "$work/config"
mkfifo "$work/config/user-dirs.dirs"
start_game HOME="$home" XDG_CONFIG_HOME="$work/config" XDG_PICTURES_DIR=
xdotool key Print
until_ok 5 grep -q "screenshot" "$work/game.err" || echo "no screenshot line in 5 s"
xdotool key Escape
ends_within 5
saved=$(ls "$home/Pictures")
[[ "$saved" =~ ^ringhunt-[0-9]{8}-[0-9]{6}\.png$ ]] || fail "screenshot files: $saved"
[ "$(cat "$work/game.err")" = "ringhunt: screenshot saved to '$home/Pictures/$saved'" ] ||
  fail "standard error: $(cat "$work/game.err")"

step "a pictures folder with a newline in its name"
odd=$work/$'new\nline'
mkdir -p "$odd"
start_game XDG_PICTURES_DIR="$odd"
xdotool key Print
until_ok 5 grep -q "screenshot" "$work/game.err" || fail "no screenshot line"
xdotool key Escape
ends_within 5
saved=$(ls "$odd")
[ "$(cat "$work/game.err")" = "ringhunt: screenshot saved to '$work/new?line/$saved'" ] ||
  fail "standard error: $(cat "$work/game.err")"

step "a file size limit that the screenshot and the trace reach"
limited=$work/limited
mkdir -p "$limited"
# 2 KiB (bash counts in KiB): less than a screenshot of the opening text (a picture of play,
# mostly black, is far smaller), and what the trace reaches in a few seconds of play. The limit's signal is set to its default, as a player's shell leaves it,
# whatever this test was started with.
(
  ulimit -f 2 &&
    exec env --default-signal=INT,XFSZ XDG_PICTURES_DIR="$limited" "$ringhunt" --no-keep --scale 2 \
      --record "$work/limited.rec" --trace "$work/limited.trace" >"$work/game.out" \
      2>"$work/game.err" </dev/null
) &
game=$!
window=$(timeout 5 xdotool search --sync --onlyvisible --pid "$game" | head -1)
[ -n "$window" ] || fail "no window appeared: $(cat "$work/game.err")"
# died_or_fail MESSAGE: fails with the game's exit status if it died, else with MESSAGE.
died_or_fail() {
  if ! kill -0 "$game" 2>/dev/null; then
    wait "$game"
    local status=$?
    game=""
    fail "the game died with status $status: $(cat "$work/game.err")"
  fi
  fail "$1: $(cat "$work/game.err")"
}
# The picture is taken of the opening, before the key that ends its pause.
xdotool key Print
until_ok 5 grep -q "screenshot" "$work/game.err" || died_or_fail "no screenshot line"
xdotool key 6
until_ok 20 grep -q "cannot write trace" "$work/game.err" ||
  died_or_fail "the trace's failure was not reported"
kill -TERM "$game"
ends_within 5
saved=$(ls "$limited")
[ -z "$saved" ] || note_failure "the cut screenshot stayed: $saved"
picture="$limited/ringhunt-[0-9-]*\.png"
screenshot_line="^ringhunt: cannot save screenshot '$picture': File too large$"
trace_line="^ringhunt: cannot write trace '$work/limited.trace': File too large$"
if ! grep -q "$screenshot_line" "$work/game.err" || ! grep -q "$trace_line" "$work/game.err" ||
  [ "$(wc -l <"$work/game.err")" -ne 2 ]; then
  note_failure "not each failure once: $(cat "$work/game.err")"
fi
[ "$(tail -c 1 "$work/limited.trace" | od -An -c | tr -d ' ')" = '\n' ] ||
  note_failure "the trace ends inside a line: $(tail -c 20 "$work/limited.trace" | od -c | head -2)"
tail -1 "$work/limited.rec" | grep -q '^# cut short at tick [0-9]*$' ||
  note_failure "the recording was not ended: $(tail -2 "$work/limited.rec")"

finish "screenshot at the end"
