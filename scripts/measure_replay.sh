#!/usr/bin/env bash
# Peak memory and time of ringhunt-replay reading a script of 5 million events (54 MB), from a
# file and from a pipe, measured by /usr/bin/time over the whole process.
#   scripts/measure_replay.sh [RINGHUNT_REPLAY]     (default: build/ringhunt-replay)
set -euo pipefail
cd "$(dirname "$0")/.."
replay=$(readlink -f "${1:-build/ringhunt-replay}")
[ -x /usr/bin/time ] || { echo "needs /usr/bin/time (Debian: time)" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
awk 'BEGIN { for (i = 0; i < 5000000; i++) print int(i / 5), "mod" }' >"$work/events.txt"
echo "script: 5000000 events, $(wc -c <"$work/events.txt") bytes"
report() {
  sed -n -e 's/^\tMaximum resident set size (kbytes): /  peak resident kB: /p' \
    -e 's/^\tElapsed (wall clock) time (h:mm:ss or m:ss): /  elapsed: /p' "$1"
}
echo "from a file:"
/usr/bin/time -v "$replay" --max-ticks 2000 --trace /dev/null "$work/events.txt" 2>"$work/time"
report "$work/time"
echo "from a pipe:"
/usr/bin/time -v "$replay" --max-ticks 2000 --trace /dev/null - <"$work/events.txt" 2>"$work/time"
report "$work/time"
