#!/usr/bin/env bash
# The program's command line, and its report when there is no display to open a window on.
# Needs no display: every run here ends before a window could open.
#   command_line_test.sh RINGHUNT
set -uo pipefail
ringhunt=$1
# Under the sanitizers, LeakSanitizer's list of the suppressions it used (the D-Bus start-up
# leak of a display attempt) would join the one line of standard error checked below.
export LSAN_OPTIONS="${LSAN_OPTIONS:+$LSAN_OPTIONS:}print_suppressions=0"
# shellcheck source=tests/test_lib.sh
source "$(dirname "$0")/../test_lib.sh"

# run NAME STATUS ARGS...: runs with no display and stdin not a terminal, checks the status.
run() {
  local name=$1 want=$2
  shift 2
  env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER -u RINGHUNT_STATS \
    timeout 10 "$ringhunt" --no-keep "$@" </dev/null >"$work/out" 2>"$work/err"
  local got=$?
  [ "$got" -eq "$want" ] || note_failure "$name: exit status $got, expected $want"
}

run "--help" 0 --help
grep -q "Num Lock" "$work/out" && grep -q "main row" "$work/out" ||
  note_failure "--help does not say how to steer"
grep -q -- "--scale N" "$work/out" || note_failure "--help does not list --scale"
run "--version" 0 --version
grep -qx "ringhunt [0-9][0-9.]*" "$work/out" || note_failure "--version printed: $(cat "$work/out")"

for args in "--bogus" "-x" "extra" "--scale" "--scale 0" "--scale 17" "--scale 2x" \
  "--scale -1" "--scale 99999999999999999999" "--scale 18446744073709551617" \
  "--scale 2 --scale 3" "--scale=0" "--fullscreen=1" "--fullscreen --fullscreen" "-- extra" \
  "--json" "--scores --play x" "--watch best --record x" "--watch best --scores" "--keep 0" \
  "--keep 100001"; do
  # shellcheck disable=SC2086 # the arguments are split on purpose
  run "$args" 2 $args
  [ "$(wc -l <"$work/err")" -eq 1 ] && grep -q "^ringhunt: .*ringhunt --help" "$work/err" ||
    note_failure "'$args' did not report in one line: $(cat "$work/err")"
  [ -s "$work/out" ] && note_failure "'$args' wrote to standard output"
done
run "--watch with a missing file" 2 --watch "$work/missing.script"
[ "$(wc -l <"$work/err")" -eq 1 ] && grep -q "cannot read recording" "$work/err" ||
  note_failure "--watch of a missing file: $(cat "$work/err")"
run "--watch with a bad link" 2 --watch "#r=not*base64"
[ "$(wc -l <"$work/err")" -eq 1 ] && grep -q "outside base64url" "$work/err" ||
  note_failure "--watch of a bad link: $(cat "$work/err")"
run "--scale 17" 2 --scale 17
grep -q "from 1 to 16" "$work/err" || note_failure "the scale's range is not named: $(cat "$work/err")"

# No display: the fatal report on standard output, the reason in one line on standard error,
# no prompt (standard input is no terminal), status 1.
expected_report() { printf '\nIllegal function call in module RINGHUNT at address '; }
check_no_display() {
  local name=$1
  head -c 53 "$work/out" | cmp -s - <(expected_report) ||
    note_failure "$name: report was: $(od -c "$work/out" | head -3)"
  grep -qE "at address [a-z_]+\.cpp:[0-9]+$" "$work/out" || note_failure "$name: no call location"
  grep -q "Hit any key" "$work/out" && note_failure "$name: asked for a key without a terminal"
  [ "$(wc -l <"$work/err")" -eq 1 ] || note_failure "$name: standard error: $(cat "$work/err")"
  grep -q "^ringhunt: no display" "$work/err" || note_failure "$name: reason: $(cat "$work/err")"
}
run "no display" 1
check_no_display "no display"
run "no display, scaled" 1 --scale 2 --fullscreen
check_no_display "no display, scaled"
run "no display, --scale=N" 1 --scale=3 --
check_no_display "no display, --scale=N"
# no_window NAME REASON SETTING: a run with SETTING (NAME=VALUE) and otherwise no display,
# no driver named and no figures ends in the no-display report, its reason saying REASON.
no_window() {
  local name=$1 reason=$2 status
  env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER -u RINGHUNT_STATS "$3" \
    timeout 10 "$ringhunt" --no-keep </dev/null >"$work/out" 2>"$work/err"
  status=$?
  [ "$status" -eq 1 ] || note_failure "$name: exit status $status"
  check_no_display "$name"
  grep -q "$reason" "$work/err" || note_failure "$name: reason: $(cat "$work/err")"
}
# A display named that no server serves: the report names it.
no_window "DISPLAY with no server" "X display ':9876' could not be opened" DISPLAY=:9876
# Drivers that show no window, named by the player: no display either, not a game unseen.
for driver in dummy offscreen DUMMY dummy,offscreen; do
  no_window "SDL_VIDEODRIVER=$driver" "names no video driver that shows a window" \
    "SDL_VIDEODRIVER=$driver"
done
# A driver that does not exist, named by the player.
SDL_VIDEODRIVER=nothing-here timeout 10 "$ringhunt" --no-keep </dev/null >"$work/out" 2>"$work/err"
status=$?
[ "$status" -eq 1 ] || note_failure "unknown video driver: exit status $status"
check_no_display "unknown video driver"

# The session's files: mistakes refused in one line before anything is written.
printf '# ringhunt recording, start tick 5, version 0\n3 6\n' >"$work/keys.rec"
printf '3 nokey\n' >"$work/bad.rec"
echo "kept" >"$work/old.txt"
mkdir "$work/real"
ln -s real "$work/link"
for case in "2|goes with --play|--start-tick 5" \
  "2|daily starts a new game|--daily --play $work/keys.rec" \
  "2|submit needs --name NAME|--submit http://127.0.0.1:1/ $work/keys.rec" \
  "2|takes one GAME|--submit http://127.0.0.1:1/ --name me" \
  "2|sends a game and plays none|--submit http://127.0.0.1:1/ --name me --daily $work/keys.rec" \
  "2|name goes with --submit|--name me" \
  "2|name one file|--record $work/a --trace $work/a" \
  "2|name one file|--record $work/real/o --trace $work/link/o --force" \
  "2|names the input|--play $work/keys.rec --trace $work/keys.rec" \
  "2|both go to standard output|--record - --trace -" \
  "2|the file exists|--record $work/old.txt" \
  "2|bad.rec:1: unknown key|--play $work/bad.rec --record $work/new.rec" \
  "1|cannot write trace|--trace $work/no/such/dir"; do
  IFS='|' read -r want message args <<<"$case"
  # shellcheck disable=SC2086 # the arguments are split on purpose
  run "$args" "$want" $args
  [ "$(wc -l <"$work/err")" -eq 1 ] && grep -q "$message" "$work/err" ||
    note_failure "'$args' did not report '$message' in one line: $(cat "$work/err")"
done
grep -qx kept "$work/old.txt" || note_failure "an existing file was replaced without --force"
[ -e "$work/new.rec" ] && note_failure "a bad recording to play still created the recording"
[ -e "$work/real/o" ] && note_failure "two names of one new file still created it"

# A session that never starts (no window) replaces nothing, with --force or without, and
# leaves no new file behind, whichever output failed.
for args in "--record $work/old.txt --force" "--record $work/old.txt --trace $work/no/x --force" \
  "--record $work/new.rec --trace $work/no/x" "--record $work/new.rec --trace $work/old.txt"; do
  # shellcheck disable=SC2086 # the arguments are split on purpose
  run "$args" "$([[ $args == *"no/x"* || $args == *force ]] && echo 1 || echo 2)" $args
  grep -qx kept "$work/old.txt" || note_failure "'$args' replaced the file: $(head -c 200 "$work/old.txt")"
  [ -e "$work/new.rec" ] && note_failure "'$args' left a new file behind"
  rm -f "$work/new.rec"
done
# A dangling symbolic link names the file it points to, which is new: no --force needed, and
# with no window it is not created either.
ln -s "$work/real/target.rec" "$work/dangling.rec"
run "dangling link" 1 --record "$work/dangling.rec"
check_no_display "dangling link"
[ -L "$work/dangling.rec" ] && [ ! -e "$work/real/target.rec" ] ||
  note_failure "the dangling link was replaced or its target created"

# A name in any message stays one line, and a huge one is cut.
newline_name="$work/no/a
b.rec"
long_name="$work/$(head -c 100000 /dev/zero | tr '\0' x)"
for name in "$newline_name" "$long_name"; do
  for args in "--trace" "--play" "--record $work/old.txt --trace"; do
    # shellcheck disable=SC2086 # the arguments are split on purpose
    env -u DISPLAY -u WAYLAND_DISPLAY timeout 10 "$ringhunt" --no-keep $args "$name" </dev/null \
      >/dev/null 2>"$work/err"
    [ "$(wc -l <"$work/err")" -eq 1 ] && [ "$(wc -c <"$work/err")" -lt 4300 ] ||
      note_failure "$args with a hostile name: $(wc -lc <"$work/err") lines and bytes: $(head -c 300 "$work/err")"
  done
done
printf '3 nokey\n' >"$work/bad
name.rec"
run "a bad recording's name" 2 --play "$work/bad
name.rec"
[ "$(wc -l <"$work/err")" -eq 1 ] && grep -q "bad?name.rec:1: unknown key" "$work/err" ||
  note_failure "a bad recording's name split the line: $(cat "$work/err")"

# With standard error closed, no file the session opens takes its number: the no-display
# line must not land in the recording (which is then not written at all, as above).
env -u DISPLAY -u WAYLAND_DISPLAY timeout 10 "$ringhunt" --no-keep --record "$work/closed.rec" \
  </dev/null >/dev/null 2>&-
[ -e "$work/closed.rec" ] && note_failure "with standard error closed: $(head -c 300 "$work/closed.rec")"

finish "command line and no-display report"
