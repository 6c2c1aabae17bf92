# Shared by the window tests that run under Xvfb, over tests/test_lib.sh; sourced, not run.

# shellcheck source=tests/test_lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/../test_lib.sh"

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

# shot NAME: the window "$window" as "$work/NAME.png". A shot can fail on a busy X server, so
# it is tried again before a check reads it.
shot() {
  local _
  for _ in 1 2 3; do
    import -window "$window" "$work/$1.png" 2>/dev/null && return 0
    sleep 0.2
  done
  return 1
}

# ring_moves DIRECTION FROM TO: a ring candidate in the shot TO stands in the same row as one
# in the shot FROM, at least 3 pixels to its right (or left); prints it. The shots are read
# with the test's window probe, "$probe".
ring_moves() {
  "$probe" "$work/$2.png" ring >"$work/$2.ring"
  "$probe" "$work/$3.png" ring >"$work/$3.ring"
  awk -v sign="$([ "$1" = right ] && echo 1 || echo -1)" \
    'NR == FNR {from[NR] = $0; n = NR; next}
     {for (i = 1; i <= n; i++) {split(from[i], f, " ");
        if ($2 == f[2] && sign * ($1 - f[1]) >= 3) {print; exit 0}}}' \
    "$work/$2.ring" "$work/$3.ring" | grep .
}

# The environment of a game under test: no other driver or display system, no figures, and
# under LeakSanitizer no list of the suppressions used filling standard error at every end.
clean_game_environment() {
  unset WAYLAND_DISPLAY SDL_VIDEODRIVER RINGHUNT_STATS
  export LSAN_OPTIONS="${LSAN_OPTIONS:+$LSAN_OPTIONS:}print_suppressions=0"
}
