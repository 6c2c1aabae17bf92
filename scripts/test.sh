#!/usr/bin/env bash
# The tests, in phases; with no argument every phase, in this order:
#   native      the suite on a normal build (build/)
#   web         the browser page in Chromium, Firefox and WebKit (and the README's
#               screenshots of it), the replay tool built for node against the native one
#   windows     the Windows build, and both its programs under Wine against the native build
#   reproducible  a copy of the checkout in another folder builds the same package, page and
#               zip
#   sanitizers  the suite again under AddressSanitizer and UndefinedBehaviorSanitizer
#               (build-asan/), and a short run of each fuzz target
#   scripts/test.sh [PHASE...]
# ./dev test [PHASE...] first installs what the phases named need.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib.sh

phases=("$@")
[ ${#phases[@]} -gt 0 ] || phases=("${TEST_PHASES[@]}")
check_test_phases "${phases[@]}" || exit 2

# The native build, with its tests whatever an earlier configuration of build/ chose: the
# web and Windows phases compare with its replay tool and run its probes.
build_native() {
  build build -DRINGHUNT_TESTS=ON
}

# A ctest that finds no test fails: a build without its tests is never a pass.
phase_native() {
build_native
ctest --test-dir build --output-on-failure --no-tests=error -j "$(nproc)"
# The README's pictures of the table and the viewer, the latter as the viewer test saved it.
if [ -f build/screenshots/viewer.png ]; then
  scripts/docs_pictures.sh --check --window build
else
  echo "skipping the check of the viewer's picture: the viewer test did not run"
fi
}

# The browser page and its tests in the three engines (the page against the native replay
# tool too), and the replay tool built for node against the native one; each is skipped (77)
# for a missing tool, and any other failure fails the phase once all have run.
phase_web() {
build_native
web_status=0
scripts/web.sh build || web_status=$?
if [ "$web_status" -eq 0 ]; then
  pages_status=0
  failed_pages=()
  for page_test in "tests/web/end_to_end_test.sh build-web" \
    "tests/web/same_rules_test.sh build-web build" "tests/web/same_game_test.sh build-web build" \
    "tests/web/board_page_test.sh build-web build" "tests/web/page_tools_test.sh build-web build" \
    "tests/web/viewer_page_test.sh build-web build" "tests/web/kept_games_test.sh build-web build"; do
    status=0
    page_log=build-web/$(basename "${page_test%% *}" .sh).log
    $page_test 2>&1 | tee "$page_log" || status=${PIPESTATUS[0]}
    [ "$status" -eq 0 ] || [ "$status" -eq 77 ] || {
      pages_status=$status
      failed_pages+=("${page_test%% *} $status $page_log")
    }
    [ "$status" -ne 77 ] || [ "$pages_status" -ne 0 ] || pages_status=77
  done
  web_status=$pages_status
  # Each test's own lines may be far above by now: the failed ones named again, last.
  for failed_page in "${failed_pages[@]}"; do
    read -r failed_test failed_status failed_log <<<"$failed_page"
    echo "FAIL: $failed_test (status $failed_status; its log $failed_log)"
    grep -a 'FAIL' "$failed_log" | head -n 20 || true
  done
fi
[ "$web_status" -eq 0 ] || [ "$web_status" -eq 77 ] || exit "$web_status"
# The README's screenshots of the page against the ones the test just saved.
[ "$web_status" -eq 77 ] || scripts/docs_pictures.sh --check --page build-web build
}

# The Windows build, and both its programs under Wine against this build; either is skipped
# (77) for a missing tool.
phase_windows() {
build_native
windows_status=0
scripts/windows.sh || windows_status=$?
[ "$windows_status" -eq 0 ] &&
  { timeout 900 tests/windows/wine_test.sh build-windows build || windows_status=$?; }
[ "$windows_status" -eq 0 ] || [ "$windows_status" -eq 77 ] || exit "$windows_status"
}

# A copy of the checkout in another folder builds the same package, page and zip as the
# checkout's own builds, made afresh first; skipped (77) outside a git work tree.
phase_reproducible() {
build_native
# A build skipped (77) for a missing tool is a part the test skips too.
scripts/web.sh build || [ $? -eq 77 ]
scripts/windows.sh || [ $? -eq 77 ]
reproducible_status=0
tests/reproducible/other_folder_test.sh build build-web build-windows || reproducible_status=$?
[ "$reproducible_status" -eq 0 ] || [ "$reproducible_status" -eq 77 ] || exit "$reproducible_status"
}

phase_sanitizers() {
# Any finding ends the process with a non-zero status, which fails its test or fuzz run.
export ASAN_OPTIONS=detect_leaks=1:detect_stack_use_after_return=1:strict_string_checks=1:check_initialization_order=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export LSAN_OPTIONS=suppressions=$PWD/tests/lsan.supp

# The sanitizer build is also the fuzz build, so it needs a clang whose libFuzzer is
# installed: clang 16 or later, the release the suppressions and the fuzz runs are kept
# with; without one the sanitizers run on the default compiler and the fuzz run is skipped.
fuzz_clang=
for candidate in clang++-19 clang++-18 clang++-17 clang++-16 clang++; do
  command -v "$candidate" >/dev/null || continue
  major=$("$candidate" -dumpversion | cut -d. -f1)
  [ "$major" -ge 16 ] || continue
  [ -e "$("$candidate" -print-runtime-dir)/libclang_rt.fuzzer-x86_64.a" ] || continue
  fuzz_clang=$(command -v "$candidate")
  break
done
asan_options=(-DRINGHUNT_SANITIZE=address,undefined)
if [ -n "$fuzz_clang" ]; then
  asan_options+=(-DRINGHUNT_FUZZ=ON)
  # The symbolizer of the same release as the sanitizer runtime; an older one is refused.
  symbolizer=$(dirname "$(readlink -f "$fuzz_clang")")/llvm-symbolizer
  [ -x "$symbolizer" ] && export ASAN_SYMBOLIZER_PATH=$symbolizer
else
  echo "skipping the fuzz run: no clang 16 or later with libFuzzer (Debian: clang-16" \
    "libclang-rt-16-dev); the sanitizer build uses the default compiler"
fi
# A build directory keeps its compiler; start afresh when the choice changed (CMake's own
# choice is c++, or $CXX).
wanted=${fuzz_clang:-$(command -v "${CXX:-c++}")}
asan_options+=(-DCMAKE_CXX_COMPILER="$wanted")
if [ -f build-asan/CMakeCache.txt ]; then
  cached=$(sed -n 's/^CMAKE_CXX_COMPILER:[A-Z]*=//p' build-asan/CMakeCache.txt)
  [ "$cached" = "$wanted" ] || rm -rf build-asan
fi
build build-asan -DRINGHUNT_TESTS=ON "${asan_options[@]}"
ctest --test-dir build-asan --output-on-failure --no-tests=error -j "$(nproc)"

[ -n "$fuzz_clang" ] || return 0
# A minute for the targets side by side. Each grows its own corpus in the build
# directory from the one in fuzz/corpus; an input running over 10 s counts as a hang.
seconds=${RINGHUNT_FUZZ_SECONDS:-60}
targets=(script replay session user_dirs link kept_cache viewer page_records)
# The board's, where the board is built.
[ -x build-asan/fuzz/ringhunt-fuzz-board ] && targets+=(board)
pids=()
for target in "${targets[@]}"; do
  corpus=build-asan/fuzz-corpus/$target
  findings=build-asan/fuzz-findings/$target
  mkdir -p "$corpus" "$findings"
  cp -n fuzz/corpus/* "$corpus"/
  # A target's own seeds (fuzz/corpus-TARGET) beside the shared ones.
  [ -d "fuzz/corpus-$target" ] && cp -n "fuzz/corpus-$target"/* "$corpus"/
  ./build-asan/fuzz/ringhunt-fuzz-$target -max_total_time="$seconds" -timeout=10 \
    -dict=fuzz/script.dict -artifact_prefix="$findings"/ -print_final_stats=1 \
    "$corpus" >"build-asan/fuzz-$target.log" 2>&1 &
  pids+=($!)
done
failed=0
for i in "${!targets[@]}"; do
  target=${targets[$i]}
  if wait "${pids[$i]}"; then
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "build-asan/fuzz-$target.log")
    echo "fuzz $target: $runs inputs in $seconds s, no finding"
  else
    echo "fuzz $target: FINDING (build-asan/fuzz-$target.log, build-asan/fuzz-findings/$target)"
    tail -n 40 "build-asan/fuzz-$target.log"
    failed=1
  fi
done
return "$failed"
}

# A run that fails says last, in one line, which phase failed and when, whatever the step
# that failed printed or where it printed it.
current_phase=
trap 'status=$?; [ "$status" -eq 0 ] || [ -z "$current_phase" ] ||
  echo "FAIL: the $current_phase phase, status $status, after $SECONDS s"' EXIT
for phase in "${phases[@]}"; do
  echo "== test phase: $phase (at $SECONDS s)"
  current_phase=$phase
  "phase_$phase"
done
current_phase=
echo "== every phase passed, in $SECONDS s: ${phases[*]}"
