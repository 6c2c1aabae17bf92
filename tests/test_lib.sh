# Shared by the shell tests; sourced, not run. A scratch directory in $work, removed on exit
# with the background jobs in $pids ended first (kept for a look when a test failed and
# KEEP_SHOTS is set); two ways to fail: `fail` ends the test at once, `note_failure` counts
# and goes on, and `finish` ends the test by the count.

work=$(mktemp -d)
pids=()
failures=0
_test_lib_cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null; done
  if [ "$failures" -ne 0 ] && [ -n "${KEEP_SHOTS:-}" ]; then
    echo "files kept in $work"
  else
    rm -rf "$work"
  fi
}
trap _test_lib_cleanup EXIT

step() { echo "-- $*"; }

# fail MESSAGE: the test ends here, failed.
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
  exit 1
}

# note_failure MESSAGE: counted; the test goes on to its other checks.
note_failure() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# finish WHAT: "WHAT: ok" and status 0 when nothing failed, else status 1.
finish() {
  [ "$failures" -eq 0 ] || exit 1
  echo "$1: ok"
  exit 0
}

# skip_without WHAT COMMAND:PACKAGE...: ends the test as skipped (77) when a command is
# missing, naming the Debian packages that bring them.
skip_without() {
  local what=$1 missing=()
  shift
  for need in "$@"; do
    command -v "${need%%:*}" >/dev/null || missing+=("${need#*:}")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "SKIPPED: $what needs ${missing[*]}" \
    "(Debian: apt-get install ${missing[*]}; ./dev test installs them)"
  exit 77
}
