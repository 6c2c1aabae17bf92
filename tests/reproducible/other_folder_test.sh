#!/usr/bin/env bash
# The same sources give the same files in any folder: a copy of this checkout (its tracked
# and unignored files as they stand, so uncommitted changes count) in another, longer path
# is built as scripts/test.sh built the checkout, and its Debian package, its page
# (ringhunt.wasm, ringhunt.js, the tools ringhunt_tools.wasm and .js, and the service worker
# that holds every file's hash) and its Windows zip must equal the checkout's byte for byte.
# Only one copy is built, since the checkout's own builds are the other folder; the Windows
# libraries come from the shared cache, as they would for any second checkout.
# A part whose build is missing in the checkout, or whose tools are (no emscripten, no
# mingw-w64), is skipped.
# Status 77 when git is missing or the checkout is no git work tree.
#   other_folder_test.sh BUILD WEB_BUILD WINDOWS_BUILD     (JOBS=N: parallel compile jobs)
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source_dir=$(cd "$here/../.." && pwd)
build=$(readlink -f "$1")
web_build=$(readlink -f "$2")
windows_build=$(readlink -f "$3")
jobs=${JOBS:-$(nproc)}

# shellcheck source=tests/test_lib.sh
source "$here/../test_lib.sh"
skip_without "the other-folder test" git:git cpack:cmake
git -C "$source_dir" rev-parse --is-inside-work-tree >/dev/null 2>&1 || {
  echo "SKIPPED: the other-folder test copies a git work tree; $source_dir is none"
  exit 77
}

copy=$work/a/folder/of/another/name/ringhunt
mkdir -p "$copy"
(cd "$source_dir" && git ls-files -z --cached --others --exclude-standard |
  tar -cf - --null -T -) | tar -xf - -C "$copy" || fail "cannot copy the checkout"

# same WHAT FILE COPY_FILE: counted as a failure when the two differ.
same() {
  if cmp -s "$2" "$3"; then
    echo "same $1 ($(stat -c %s "$2") bytes)"
  else
    note_failure "$1 differs: $2 and $3"
  fi
}

step "the Debian package"
[ -f "$build/CMakeCache.txt" ] || fail "no build in $build"
build_type=$(sed -n 's/^CMAKE_BUILD_TYPE:[A-Z]*=//p' "$build/CMakeCache.txt")
cmake -S "$copy" -B "$copy/build" -DRINGHUNT_WERROR=ON -DRINGHUNT_TESTS=OFF \
  -DCMAKE_BUILD_TYPE="$build_type" >"$work/native.log" 2>&1 &&
  cmake --build "$copy/build" -j "$jobs" >>"$work/native.log" 2>&1 ||
  fail "the copy's build failed: $(tail -n 20 "$work/native.log")"
for side in reference:"$build" copy:"$copy/build"; do
  (cd "$work" && cpack -G DEB -B "$work/${side%%:*}-deb" --config "${side#*:}/CPackConfig.cmake") \
    >"$work/cpack.log" 2>&1 || fail "cpack in ${side#*:}: $(tail -n 20 "$work/cpack.log")"
done
deb=$(cd "$work/reference-deb" && ls -- *.deb)
same "package $deb" "$work/reference-deb/$deb" "$work/copy-deb/$deb"

if [ -f "$web_build/site/ringhunt.wasm" ]; then
  step "the page"
  web_status=0
  (cd "$copy" && JOBS=$jobs scripts/web.sh build) >"$work/web.log" 2>&1 || web_status=$?
  if [ "$web_status" -eq 77 ]; then
    echo "the page's comparison is skipped: $(tail -n 1 "$work/web.log")"
  else
    [ "$web_status" -eq 0 ] || fail "the copy's page build failed: $(tail -n 20 "$work/web.log")"
    for file in ringhunt.wasm ringhunt.js ringhunt_tools.wasm ringhunt_tools.js service_worker.js; do
      same "page's $file" "$web_build/site/$file" "$copy/build-web/site/$file"
    done
  fi
else
  echo "no page in $web_build: its comparison is skipped"
fi

zip=$(ls "$windows_build"/ringhunt-*-windows-x86_64.zip 2>/dev/null | head -n 1)
if [ -n "$zip" ]; then
  step "the Windows zip"
  windows_status=0
  (cd "$copy" && scripts/windows.sh) >"$work/windows.log" 2>&1 || windows_status=$?
  if [ "$windows_status" -eq 77 ]; then
    echo "the zip's comparison is skipped: $(tail -n 1 "$work/windows.log")"
  else
    [ "$windows_status" -eq 0 ] ||
      fail "the copy's Windows build failed: $(tail -n 20 "$work/windows.log")"
    same "$(basename "$zip")" "$zip" "$copy/build-windows/$(basename "$zip")"
  fi
else
  echo "no Windows zip in $windows_build: its comparison is skipped"
fi
finish "the builds in $copy"
