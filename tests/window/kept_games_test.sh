#!/usr/bin/env bash
# Every game kept, in a real window on Xvfb with a data folder of the test's own: a game
# played with keys is kept byte for byte as --record writes it, its end tells its rank on
# standard output, and ringhunt --scores lists it with the score the game reached; the keep
# rule (--keep 1) removes exactly the file that holds neither the best game nor the latest,
# and none of the hostile files planted in the folder; a game killed with SIGKILL leaves a
# file that the next start closes as cut short, which the table lists and whose replay up to
# the cut gives the killed game's frames.
# Skipped (status 77) when the X tools are missing.
#   kept_games_test.sh RINGHUNT RINGHUNT-REPLAY DATA
set -uo pipefail
ringhunt=$1
replay=$2
data=$3

# shellcheck source=tests/window/x_test_lib.sh
source "$(dirname "$0")/x_test_lib.sh"
skip_without "the kept games test" Xvfb:xvfb xdotool:xdotool

source "$(dirname "$0")/x_session.sh"
start_xvfb 1024x768
export XDG_DATA_HOME=$work/data HOME=$work/home
games=$XDG_DATA_HOME/ringhunt/games
mkdir -p "$games" "$HOME"

game=""
start_game() {
  env --default-signal=INT "$ringhunt" --scale 1 "$@" >"$work/game.out" 2>"$work/game.err" \
    </dev/null &
  game=$!
  pids+=("$game")
  until_ok 5 sh -c "xdotool search --onlyvisible --pid $game >/dev/null" ||
    fail "no window appeared"
}
traced() { grep -q "$1" "$work/$2"; }
kept_files() { find "$games" -maxdepth 1 -name '2*Z*.script' ! -name '2020*' | sort; }

step "nothing kept yet"
"$ringhunt" --scores >"$work/none.out" 2>"$work/none.err" || fail "--scores failed with nothing kept"
grep -q "No games kept yet" "$work/none.out" || fail "--scores with nothing: $(cat "$work/none.out")"

# Two older recordings (their best games score 1 and 2) and hostile files.
cp "$data/midnight.script" "$games/20200101T000000Z.script"
cp "$data/timeout.script" "$games/20200102T000000Z.script"
head -c 5000 /dev/urandom >"$games/junk.script"
ln -s /dev/zero "$games/zero.script"
mkfifo "$games/fifo.script"
truncate -s 1G "$games/huge.script"
printf '0 nokey\n' >"$games/bell$(printf '\a')name.script"
hostile=(junk.script zero.script fifo.script huge.script "bell$(printf '\a')name.script")

step "a game played with keys is kept as --record writes it, and its end tells its rank"
start_game --keep 1 --record "$work/session.rec" --trace "$work/live.trace"
sleep 0.5
xdotool key 6 # ends the pause
sleep 0.5
xdotool key 5 # the ring stands until the hunters get it
until_ok 120 traced " D " live.trace || fail "the ring did not die"
score=$(awk '$9 == "D" {print $7; exit}' "$work/live.trace")
until_ok 5 grep -q "points\?: " "$work/game.out" || fail "no rank line: $(cat "$work/game.out")"
# The older games score 0, 1 and 2, and a tie goes to the earlier game.
rank=$(awk -v s="$score" 'BEGIN {r = 1; if (0 >= s) r++; if (1 >= s) r++; if (2 >= s) r++; print r}')
case $rank in
  1) told="Your best game yet" ;;
  2) told="2nd of your 4 games" ;;
  3) told="3rd of your 4 games" ;;
  *) told="${rank}th of your 4 games" ;;
esac
points="$score points"
[ "$score" -eq 1 ] && points="1 point"
grep -qx "$points: $told" "$work/game.out" ||
  fail "the rank line says '$(cat "$work/game.out")', not '$points: $told'"
sleep 1.5
xdotool key n
ends_with_status 10 0
kept=$(kept_files)
[ "$(echo "$kept" | grep -c .)" -eq 1 ] || fail "not one new kept file: $kept"
cmp "$kept" "$work/session.rec" || fail "the kept file differs from --record's"

step "the keep rule removed only what is neither the best game's file nor the latest"
[ -e "$games/20200101T000000Z.script" ] && fail "the file of neither the best nor the latest stayed"
if [ "$score" -gt 2 ]; then
  [ -e "$games/20200102T000000Z.script" ] && fail "the former best's file stayed"
else
  [ -e "$games/20200102T000000Z.script" ] || fail "the best game's file was removed"
fi
for name in "${hostile[@]}"; do
  [ -e "$games/$name" ] || [ -L "$games/$name" ] || fail "the keep rule removed $name"
done

step "--scores lists the game with the score it reached, and skips each hostile file in one line"
timeout 20 "$ringhunt" --scores --json >"$work/scores.json" 2>"$work/scores.err" ||
  fail "--scores --json failed: $(cat "$work/scores.err")"
grep -F "\"file\":\"$kept\"" "$work/scores.json" | grep -q "\"score\":$score,.*\"game\":1,.*\"cut_short\":false" ||
  fail "the table lacks the game: $(cat "$work/scores.json")"
[ "$(wc -l <"$work/scores.err")" -eq "${#hostile[@]}" ] ||
  fail "not one line per hostile file: $(cat "$work/scores.err")"
grep -q "bell?name.script.*unknown key" "$work/scores.err" || fail "a control character reached the message"
timeout 20 "$ringhunt" --scores >"$work/scores.txt" 2>/dev/null || fail "--scores failed"
head -1 "$work/scores.txt" | grep -q "^rank  score" || fail "no heading: $(cat "$work/scores.txt")"

step "a game killed with SIGKILL is closed as cut short at the next start and listed"
start_game --trace "$work/killed.trace"
sleep 0.5
xdotool key 6
sleep 1
xdotool key 8
sleep 1.5
kill -9 "$game"
wait "$game" 2>/dev/null
killed=$(kept_files | grep -vF "$kept")
[ -n "$killed" ] || fail "the killed game left no file"
grep -q '^# cut short' "$killed" && fail "the killed game closed its own file"
start_game
xdotool key Escape
sleep 0.3
xdotool key Escape
ends_with_status 10 0
# shellcheck disable=SC2094 # the same file is read twice
cut=$(sed -n 's/^# cut short at tick \([0-9]*\)$/\1/p' "$killed")
[ -n "$cut" ] || fail "the next start did not close the killed game's file: $(tail -2 "$killed")"
[ "$cut" -eq $(($(tail -2 "$killed" | head -1 | cut -d' ' -f1) + 1)) ] ||
  fail "cut at $cut, not the tick after the last key"
"$replay" --max-ticks "$cut" --trace "$work/killed.replay" "$killed" || fail "the replay failed"
grep '^frame' "$work/killed.replay" >"$work/killed.frames"
[ -s "$work/killed.frames" ] || fail "the killed game's replay has no frame"
head -n "$(wc -l <"$work/killed.frames")" "$work/killed.trace" | cmp - "$work/killed.frames" ||
  fail "the replay up to the cut is not the killed game's frames"
timeout 20 "$ringhunt" --scores --json >"$work/scores.json" 2>/dev/null
grep -F "\"file\":\"$killed\"" "$work/scores.json" | grep -q '"cut_short":true' ||
  fail "the table does not list the killed game as cut short: $(cat "$work/scores.json")"

step "a data folder that cannot be written costs one line and the game goes on"
XDG_DATA_HOME=/proc/no-such start_game --trace "$work/unwritable.trace"
sleep 0.5
xdotool key Escape
sleep 0.3
xdotool key Escape
ends_with_status 10 0 "cannot keep games"
[ "$(wc -l <"$work/game.err")" -eq 1 ] || fail "not one line: $(cat "$work/game.err")"

finish "kept games"
