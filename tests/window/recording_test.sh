#!/usr/bin/env bash
# A session played in a real window on Xvfb with --record and --trace: a key in the opening
# pause, directions, junk keys (a letter, F5, Ctrl+C), a modifier alone, the ring's death
# (whose sweep the statistics line does not count as stalls), "y", a second game and Esc. The replay tool on the recording gives the live trace line for
# line, and so does ringhunt --play of the recording; a session ended by SIGTERM records
# where it was cut short, and its replay up to there gives its trace whole; a recording that
# cannot be written is reported once and leaves the game alone, and one (and the kept game)
# cut off by a file size limit still ends on a whole line and replays.
# Skipped (status 77) when the X tools are missing.
#   recording_test.sh RINGHUNT RINGHUNT-REPLAY
set -uo pipefail
ringhunt=$1
replay=$2

# shellcheck source=tests/window/x_test_lib.sh
source "$(dirname "$0")/x_test_lib.sh"
skip_without "the recording test" Xvfb:xvfb xdotool:xdotool

source "$(dirname "$0")/x_session.sh"
start_xvfb 1024x768

game=""
start_game() {
  env --default-signal=INT "$ringhunt" --no-keep --scale 1 "$@" >"$work/game.out" 2>"$work/game.err" \
    </dev/null &
  game=$!
  pids+=("$game")
  until_ok 5 sh -c "xdotool search --onlyvisible --pid $game >/dev/null" ||
    fail "no window appeared"
}
traced() { grep -q "$1" "$work/$2"; }

step "a session played with --record and --trace"
RINGHUNT_STATS=on start_game --record "$work/session.rec" --trace "$work/live.trace"
sleep 0.5
xdotool key 6 # ends the pause
sleep 0.6
xdotool key 8 x F5 ctrl+c
sleep 0.4
xdotool key shift
xdotool key 4
sleep 0.4
xdotool key 5 # the ring stands until the hunters get it
# A ring standing still dies within 6 to 20 s of play; a loaded machine drops ticks.
until_ok 120 traced " D " live.trace || fail "the ring did not die"
sleep 1.5 # the death sweep
xdotool key y
until_ok 5 sh -c "[ \$(grep -c ' D ' '$work/live.trace') -eq 1 ] &&
  tail -1 '$work/live.trace' | grep -q ' C '" || fail "no second game after y"
sleep 0.5
xdotool key 2
sleep 0.5
xdotool key Escape
ends_with_status 5 0 '^ringhunt: frames '
# The death sweep's second passes over about 18 ticks as the rules want it: no stall.
swept=$(sed -n 's/.*, ticks passed in death sweeps \([0-9]*\),.*/\1/p' "$work/game.err")
[ "${swept:-0}" -ge 15 ] || fail "the sweep's ticks are not told apart: $(cat "$work/game.err")"
tail -1 "$work/live.trace" | grep -q '^end ' || fail "the trace does not end with 'end T'"
head -1 "$work/session.rec" | grep -q '^# ringhunt recording, start tick [0-9]*, version ' ||
  fail "no recording header: $(head -1 "$work/session.rec")"
for token in ' 6$' ' x$' ' ext:63$' ' ctrl-c$' ' mod$' ' y$' ' esc$'; do
  grep -q "$token" "$work/session.rec" || fail "the recording lacks '$token'"
done
grep -q '^# cut short' "$work/session.rec" && fail "a game ended by Esc was cut short"

step "ringhunt-replay on the recording gives the live trace"
"$replay" --trace "$work/replay.trace" "$work/session.rec" || fail "the replay failed"
diff "$work/live.trace" "$work/replay.trace" >"$work/replay.diff" ||
  fail "the replay's trace differs: $(head -4 "$work/replay.diff")"

step "ringhunt --play of the recording gives it again"
start_game --play "$work/session.rec" --trace "$work/played.trace"
ends_with_status 90 0
diff "$work/live.trace" "$work/played.trace" >"$work/played.diff" ||
  fail "the playback's trace differs: $(head -4 "$work/played.diff")"

step "a session ended by SIGTERM is cut short and its replay up to the cut compares whole"
# --force replaces an old recording once the window is up; a dangling link's target is made.
echo "old recording" >"$work/cut.rec"
ln -s "$work/cut.trace" "$work/cut.link"
start_game --record "$work/cut.rec" --trace "$work/cut.link" --force
sleep 0.5
xdotool key 8
sleep 1
kill -TERM "$game"
ends_with_status 5 0
cut=$(sed -n 's/^# cut short at tick \([0-9]*\)$/\1/p' "$work/cut.rec")
[ -n "$cut" ] || fail "the recording does not say where it was cut short"
grep -q "old recording" "$work/cut.rec" && fail "--force kept the old recording's lines"
[ -L "$work/cut.link" ] || fail "the dangling link was replaced by a file"
grep -q '^frame' "$work/cut.trace" || fail "the cut session played no frame"
"$replay" --max-ticks "$cut" --trace "$work/cut.replay" "$work/cut.rec"
diff "$work/cut.trace" "$work/cut.replay" >"$work/cut.diff" ||
  fail "the replay up to tick $cut differs: $(tail -4 "$work/cut.diff")"

step "a recording that cannot be written is reported once and the game goes on"
env --default-signal=INT "$ringhunt" --no-keep --scale 1 --record /dev/full >"$work/game.out" \
  2>"$work/game.err" </dev/null &
game=$!
pids+=("$game")
until_ok 5 sh -c "xdotool search --onlyvisible --pid $game >/dev/null" || fail "no window appeared"
xdotool key 6
sleep 0.5
xdotool key 8 Escape
for ((i = 0; i < 50; i++)); do kill -0 "$game" 2>/dev/null || break; sleep 0.1; done
wait "$game"
status=$?
[ "$status" -eq 0 ] || fail "a failed recording changed the exit status to $status"
[ "$(wc -l <"$work/game.err")" -eq 1 ] &&
  grep -q "^ringhunt: cannot write recording '/dev/full': " "$work/game.err" ||
  fail "the failure was not reported once: $(cat "$work/game.err")"

step "a trace on a closed standard output fails there, said as the replay tool says it"
: >"$work/game.err"
env --default-signal=INT "$ringhunt" --no-keep --scale 1 --trace - >&- 2>"$work/game.err" </dev/null &
game=$!
pids+=("$game")
until_ok 5 sh -c "xdotool search --onlyvisible --pid $game >/dev/null" || fail "no window appeared"
xdotool key Escape
ends_with_status 5 0 "^ringhunt: cannot write trace to standard output: Bad file descriptor$"
[ "$(wc -l <"$work/game.err")" -eq 1 ] || fail "closed standard output: $(cat "$work/game.err")"

step "with standard error closed, the screenshot and statistics lines stay out of the recording"
mkdir "$work/pictures"
: >"$work/game.err" # this game has no standard error of its own
XDG_PICTURES_DIR=$work/pictures RINGHUNT_STATS=1 env --default-signal=INT "$ringhunt" --no-keep --scale 1 \
  --record "$work/closed.rec" >"$work/game.out" 2>&- </dev/null &
game=$!
pids+=("$game")
until_ok 5 sh -c "xdotool search --onlyvisible --pid $game >/dev/null" || fail "no window appeared"
xdotool key 6
sleep 0.3
xdotool key Print
until_ok 5 sh -c "ls '$work/pictures' | grep -q png" || fail "no screenshot was written"
xdotool key Escape
ends_with_status 5 0
grep -v '^[0-9#]' "$work/closed.rec" && fail "other lines in the recording"
"$replay" "$work/closed.rec" >/dev/null 2>"$work/replay.err" ||
  fail "the recording does not replay: $(cat "$work/replay.err")"

step "a recording and a kept game cut off by a file size limit end on a whole line"
# 1 KiB (bash counts in KiB) is reached within a hundred short key lines; the limit's signal
# is set to its default, as a player's shell leaves it. A line ending exactly on the limit
# (about one run in ten) leaves nothing to cut, and the checks hold as well.
: >"$work/game.err"
(
  ulimit -f 1 &&
    exec env --default-signal=INT,XFSZ XDG_DATA_HOME="$work/data" "$ringhunt" --scale 1 \
      --record "$work/limited.rec" >"$work/game.out" 2>"$work/game.err" </dev/null
) &
game=$!
pids+=("$game")
until_ok 5 sh -c "xdotool search --onlyvisible --pid $game >/dev/null" || fail "no window appeared"
xdotool key 6
for ((i = 0; i < 40; i++)); do
  grep -q "cannot write recording" "$work/game.err" && break
  xdotool key --delay 10 x F5 x F5 x F5 x F5 x F5
done
until_ok 5 grep -q "cannot write recording" "$work/game.err" ||
  fail "the recording's failure was not reported: $(cat "$work/game.err")"
kill -TERM "$game"
ends_with_status 5 0 '^ringhunt: cannot \(write recording\|keep the game in\) .*: File too large$'
kept=$(ls "$work/data/ringhunt/games"/* 2>/dev/null | head -1)
[ -n "$kept" ] || fail "no game was kept"
for file in "$work/limited.rec" "$kept"; do
  [ "$(tail -c 1 "$file" | od -An -c | tr -d ' ')" = '\n' ] ||
    fail "$file ends inside a line: $(tail -c 20 "$file" | od -c | head -2)"
  "$replay" "$file" >/dev/null 2>"$work/replay.err" ||
    fail "$file does not replay: $(cat "$work/replay.err")"
done

echo "recording: $(wc -l <"$work/session.rec") lines, trace: $(wc -l <"$work/live.trace") lines"
