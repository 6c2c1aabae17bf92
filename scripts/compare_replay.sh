#!/usr/bin/env bash
# Compares ringhunt-replay as built from REV with the one built from this working tree: the
# golden scripts, the fuzz corpus and COUNT random scripts (made from SEED, the same every
# time), each run with --trace, --screen and (one script in eight) --gif; the trace, the
# screen, the GIF, standard error and the exit status must be the same byte for byte.
#   scripts/compare_replay.sh [--count N] [--seed S] [--keep] REV
set -euo pipefail
cd "$(dirname "$0")/.."
here=$(pwd)

count=3000
seed=1990
keep=0
rev=
while [ $# -gt 0 ]; do
  case "$1" in
    --count) count=$2; shift 2 ;;
    --seed) seed=$2; shift 2 ;;
    --keep) keep=1; shift ;;
    -h | --help) sed -n '2,6p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    -*) echo "compare_replay: unknown option $1" >&2; exit 2 ;;
    *) rev=$1; shift ;;
  esac
done
if [ -z "$rev" ]; then
  echo "usage: scripts/compare_replay.sh [--count N] [--seed S] [--keep] REV" >&2
  exit 2
fi
case "$count$seed" in *[!0-9]*) echo "compare_replay: --count and --seed take numbers" >&2; exit 2 ;; esac
commit=$(git rev-parse --verify --quiet "$rev^{commit}") || {
  echo "compare_replay: no commit $rev" >&2
  exit 2
}

work=$(mktemp -d "${TMPDIR:-/tmp}/compare_replay.XXXXXX")
cleanup() {
  git -C "$here" worktree remove --force "$work/old-src" >/dev/null 2>&1 || true
  if [ "$keep" -eq 1 ]; then echo "kept $work"; else rm -rf "$work"; fi
}
trap cleanup EXIT

# Only the replay tool: no window, no tests.
build_replay() {
  local source=$1 dir=$2
  cmake -S "$source" -B "$dir" -DRINGHUNT_WERROR=ON -DRINGHUNT_WINDOW=OFF -DRINGHUNT_TESTS=OFF \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo >"$dir.log" 2>&1 &&
    cmake --build "$dir" -j "${JOBS:-6}" --target ringhunt-replay >>"$dir.log" 2>&1 || {
    echo "compare_replay: building $source failed (see $dir.log)" >&2
    keep=1
    return 1
  }
}
git worktree add --detach --quiet "$work/old-src" "$commit"
build_replay "$work/old-src" "$work/old"
build_replay "$here" "$work/new"

# Random scripts from bash's own generator, seeded: keys the game reacts to (steering,
# the prompt's answers, Esc now and then), bursts on one tick, long quiet stretches, start
# ticks near midnight and tick limits from none to long games.
mkdir -p "$work/scripts"
RANDOM=$seed
keys=(2 4 6 8 5 2 4 6 8 8 6 4 2 5 y n Y N space enter x ctrl-c dead mod ext:72 ext:75 byte:200 tab)
for ((i = 0; i < count; i++)); do
  file=$work/scripts/random-$i
  {
    if ((RANDOM % 3 == 0)); then
      echo "# ringhunt recording, start tick $((RANDOM % 2 ? RANDOM * 48 : 1573039 - RANDOM % 2000)), version 1.0.0"
    fi
    tick=0
    for ((e = RANDOM % 80; e > 0; e--)); do
      case $((RANDOM % 6)) in
        0) ;;
        1 | 2) tick=$((tick + RANDOM % 8)) ;;
        3 | 4) tick=$((tick + RANDOM % 120)) ;;
        5) tick=$((tick + RANDOM % 1500)) ;;
      esac
      if ((RANDOM % 40 == 0)); then key=esc; else key=${keys[RANDOM % ${#keys[@]}]}; fi
      echo "$tick $key"
    done
  } >"$file"
  limits=(0 1 911 3000 8000 20000 20000 40000)
  args=(--max-ticks "${limits[RANDOM % ${#limits[@]}]}")
  ((RANDOM % 4 == 0)) && args+=(--start-tick "$((RANDOM % 2 ? 1573039 - RANDOM % 3000 : RANDOM))")
  ((i % 8 == 0)) && args+=(--gif "@GIF@")
  ((i % 16 == 0)) && args+=(--gif-scale 5)
  echo "${args[*]}" >"$file.args"
done
for file in tests/data/*.script fuzz/corpus/*; do
  name=fixed-$(basename "$file")
  cp "$file" "$work/scripts/$name"
  echo "--gif @GIF@" >"$work/scripts/$name.args"
done

# Runs one binary on one script into DIR: trace, screen, GIF, standard error and status.
run_one() {
  local binary=$1 script=$2 dir=$3 args
  mkdir -p "$dir"
  read -r -a args <"$script.args" || true
  args=("${args[@]//@GIF@/gif}")
  local status=0
  # Relative names, so that a message naming an output reads the same for both binaries.
  (cd "$dir" && exec "$binary" "${args[@]}" --trace trace --screen screen "$script" \
    >out 2>err </dev/null) || status=$?
  echo "$status" >"$dir/status"
}

compared=0
differing=0
for script in "$work"/scripts/*; do
  case "$script" in *.args) continue ;; esac
  name=$(basename "$script")
  run_one "$work/old/ringhunt-replay" "$script" "$work/runs/old/$name"
  run_one "$work/new/ringhunt-replay" "$script" "$work/runs/new/$name"
  compared=$((compared + 1))
  if ! diff -r -q "$work/runs/old/$name" "$work/runs/new/$name" >/dev/null; then
    differing=$((differing + 1))
    keep=1
    echo "differs: $name ($(cat "$script.args"))"
    # diff's status 1 says what is known by now; the list goes on to the next script.
    { diff -r -q "$work/runs/old/$name" "$work/runs/new/$name" || true; } | sed 's/^/  /' | head -5
  else
    rm -rf "$work/runs/old/$name" "$work/runs/new/$name"
  fi
done
echo "compared $compared scripts against $(git rev-parse --short "$commit"): $differing differ"
[ "$differing" -eq 0 ]
