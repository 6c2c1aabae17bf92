# Shared by the window tests that run the game on a display of their own, over
# x_test_lib.sh: a scratch directory, the background jobs ended on exit, failing, waiting
# for the game's end, and Xvfb started on a free display (others may run Xvfb too).
# Sourced, not run.
#   source x_session.sh; start_xvfb WIDTHxHEIGHT

# shellcheck source=tests/window/x_test_lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/x_test_lib.sh"

work=$(mktemp -d)
pids=()
failed=0
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
  wait 2>/dev/null
  if [ "$failed" -ne 0 ] && [ -n "${KEEP_SHOTS:-}" ]; then
    echo "files kept in $work"
  else
    rm -rf "$work"
  fi
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*"
  failed=1
  exit 1
}

# ends_with_status SECONDS STATUS [ALLOWED]: the game (the job in $game, its standard error
# in $work/game.err) exits within SECONDS with STATUS and nothing on standard error but lines
# matching the pattern ALLOWED.
ends_with_status() {
  local deadline=$(($1 * 10)) status
  for ((i = 0; i < deadline; i++)); do
    if ! kill -0 "$game" 2>/dev/null; then
      wait "$game"
      status=$?
      [ "$status" -eq "$2" ] || fail "exit status $status, expected $2: $(cat "$work/game.err")"
      if [ -n "${3:-}" ]; then
        grep -qv "$3" "$work/game.err" && fail "standard error: $(cat "$work/game.err")"
      else
        [ -s "$work/game.err" ] && fail "standard error: $(cat "$work/game.err")"
      fi
      return 0
    fi
    sleep 0.1
  done
  fail "still running after $1 s"
}

# A display of its own, kept up when its last client leaves (or it forgets Num Lock).
start_xvfb() {
  Xvfb -displayfd 3 -screen 0 "$1x24" -noreset -nolisten tcp 3>"$work/display" \
    2>"$work/xvfb.log" &
  pids+=($!)
  until_ok 5 test -s "$work/display" || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
  export DISPLAY=:$(cat "$work/display")
  clean_game_environment
}
