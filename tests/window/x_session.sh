# Shared by the window tests that run the game on a display of their own: a scratch
# directory, the background jobs ended on exit, failing and step lines, retrying, waiting
# for the game's end, and Xvfb started on a free display (others may run Xvfb too).
# Sourced, not run.
#   source x_session.sh; start_xvfb WIDTHxHEIGHT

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
step() { echo "-- $*"; }

# until_ok SECONDS COMMAND...: retries COMMAND every 0.1 s until it succeeds or time runs out.
until_ok() {
  local tries=$(($1 * 10))
  shift
  for ((i = 0; i < tries; i++)); do
    "$@" && return 0
    sleep 0.1
  done
  return 1
}

# ends_with_status SECONDS STATUS: the game (the job in $game, its standard error in
# $work/game.err) exits within SECONDS with STATUS and nothing on standard error.
ends_with_status() {
  local deadline=$(($1 * 10)) status
  for ((i = 0; i < deadline; i++)); do
    if ! kill -0 "$game" 2>/dev/null; then
      wait "$game"
      status=$?
      [ "$status" -eq "$2" ] || fail "exit status $status, expected $2: $(cat "$work/game.err")"
      [ -s "$work/game.err" ] && fail "standard error: $(cat "$work/game.err")"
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
  unset WAYLAND_DISPLAY SDL_VIDEODRIVER RINGHUNT_STATS
  # Under LeakSanitizer the list of suppressions used would fill standard error at every end.
  export LSAN_OPTIONS="${LSAN_OPTIONS:+$LSAN_OPTIONS:}print_suppressions=0"
}
