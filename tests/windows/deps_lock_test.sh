#!/usr/bin/env bash
# Two Windows builds sharing one libraries cache take turns: scripts/windows_deps.sh with its
# fetching and building stood in for (a few tenths of a second a library, no network, no
# mingw-w64), started twice at once on a cache of the test's own. The libraries are built
# once, never by both at a time, and both builds get the same complete prefix; a build that
# fails leaves the cache to the next one.
#   deps_lock_test.sh SOURCE_DIR
# shellcheck disable=SC2031 # windows_deps has a local $work, which is not the test's
set -uo pipefail
source_dir=$(readlink -f "$1")
# shellcheck source=tests/test_lib.sh
source "$(dirname "$0")/../test_lib.sh"
skip_without "the libraries cache's lock test" flock:util-linux

cache=$work/cache
# Where the stand-in builds leave their marks (windows_deps has a $work of its own).
marks=$work/marks
mkdir -p "$marks"
toolchain=$work/toolchain.cmake
echo "# a toolchain" >"$toolchain"

# deps LOG: windows_deps on the cache, its output in LOG.out and messages in LOG.err.
deps() {
  (
    # shellcheck source=scripts/windows_deps.sh
    source "$source_dir/scripts/windows_deps.sh"
    windows_apt_setup() { :; }
    windows_source_descriptions() {
      for package in "${WINDOWS_SOURCE_PACKAGES[@]}"; do echo "${package}_1.dsc 100"; done
    }
    windows_cc() { echo true; }
    windows_fetch_source() { mkdir -p "$1/$3"; }
    # Each library's build notes itself, and whether another build was under way.
    # shellcheck disable=SC2317 # called through the windows_build_* functions made below
    stand_in_build() {
      mkdir "$marks/building" 2>/dev/null || echo "two builds at once" >>"$marks/overlaps"
      echo "$1" >>"$marks/built"
      sleep 0.2
      [ -z "${FAIL_BUILD:-}" ] || return 1
      touch "$2/lib/$(basename "$1").a"
      rmdir "$marks/building" 2>/dev/null
    }
    for package in "${WINDOWS_SOURCE_PACKAGES[@]}"; do
      eval "windows_build_${package%1.6}() { stand_in_build \"\$@\"; }"
    done
    windows_deps "$cache" "$toolchain"
  ) >"$1.out" 2>"$1.err"
}

step "a build that fails leaves the cache to the next one"
# (Not on the left of && or ||, where bash would ignore the script's errexit.)
FAIL_BUILD=1 deps "$work/failed"
status=$?
[ "$status" -ne 0 ] || fail "the failing build succeeded"
rm -rf "$marks" && mkdir "$marks"

step "two builds at once"
deps "$work/first" &
first=$!
deps "$work/second" &
second=$!
wait "$first" || fail "the first build failed: $(cat "$work/first.err")"
wait "$second" || fail "the second build failed: $(cat "$work/second.err")"
[ -f "$marks/overlaps" ] && note_failure "the libraries were built by both at once"
[ "$(wc -l <"$marks/built")" -eq 5 ] ||
  note_failure "the libraries were built $(wc -l <"$marks/built") times, not once each"
prefix=$(cat "$work/first.out")
[ "$(cat "$work/second.out")" = "$prefix" ] ||
  note_failure "the builds got different prefixes: $prefix, $(cat "$work/second.out")"
[ -f "$prefix/complete" ] || note_failure "the prefix $prefix is not complete"
grep -qh "waiting for another build" "$work/first.err" "$work/second.err" ||
  note_failure "neither build said it waited for the other"

finish "libraries cache lock"
