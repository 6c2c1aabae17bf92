#!/usr/bin/env bash
# The Windows build: the libraries from Debian's source packages (cached outside the checkout,
# scripts/windows_deps.sh), the icon maker built natively, both programs cross-built and
# statically linked with mingw-w64, and the zip a player unpacks:
#   build-windows/ringhunt-VERSION-windows-x86_64.zip
# RINGHUNT_WINDOWS_CACHE overrides the cache's place.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib.sh
source scripts/windows_deps.sh

# A missing tool is a skip (77) naming its Debian package; ./dev windows installs them.
missing=()
for need in x86_64-w64-mingw32-g++-posix:g++-mingw-w64-x86-64-posix dpkg-source:dpkg-dev \
  zip:zip apt-get:apt flock:util-linux; do
  command -v "${need%%:*}" >/dev/null || missing+=("${need#*:}")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "SKIPPED: the Windows build needs ${missing[*]} (Debian: apt-get install ${missing[*]})"
  exit 77
fi

out=build-windows
cache_root=${RINGHUNT_WINDOWS_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/ringhunt/windows-deps}
toolchain=$PWD/cmake/windows-x86_64.cmake
jobs=$(( $(nproc) < 6 ? $(nproc) : 6 ))
export WINDOWS_JOBS=$jobs

prefix=$(windows_deps "$cache_root" "$toolchain")

# The icon maker runs on this machine, so it comes from a native build of its own.
cmake -S . -B "$out/host-tools" -DRINGHUNT_WERROR=ON -DRINGHUNT_TESTS=OFF -DRINGHUNT_WINDOW=OFF \
  >/dev/null
cmake --build "$out/host-tools" -j "$jobs" --target ringhunt-make-icons >/dev/null

# The libraries' paths found once stay in the cache: a build made over other libraries (their
# sources updated since, say) starts its configuration afresh.
if [ -f "$out/CMakeCache.txt" ] &&
  ! grep -qxF "CMAKE_FIND_ROOT_PATH:UNINITIALIZED=$prefix" "$out/CMakeCache.txt"; then
  rm -f "$out/CMakeCache.txt"
fi
PKG_CONFIG_LIBDIR=$prefix/lib/pkgconfig PKG_CONFIG_PATH= \
  cmake -S . -B "$out" -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_FIND_ROOT_PATH="$prefix" \
  -DCMAKE_BUILD_TYPE=Release -DRINGHUNT_WERROR=ON -DRINGHUNT_TESTS=OFF \
  -DRINGHUNT_HOST_ICON_MAKER="$PWD/$out/host-tools/desktop/ringhunt-make-icons" >/dev/null
cmake --build "$out" -j "$jobs" --target ringhunt ringhunt-replay >/dev/null

# The zip: the programs, and the texts with CRLF line ends for Notepad's sake.
version=$(sed -n 's/^project(ringhunt VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
release_date=$(sed -n 's/^set(RINGHUNT_RELEASE_DATE \(.*\))/\1/p' CMakeLists.txt)
name=ringhunt-$version-windows-x86_64
stage=$out/zip/$name
rm -rf "$out/zip"
mkdir -p "$stage/licenses"
for program in ringhunt ringhunt-replay; do
  # strip stamps the PE header with the time unless told one; 0 is the linker's own stamp.
  SOURCE_DATE_EPOCH=0 "$WINDOWS_TRIPLET-strip" -o "$stage/$program.exe" "$out/$program.exe"
done
crlf() { sed 's/\r$//; s/$/\r/' "$1" >"$2"; }
crlf README.md "$stage/README.txt"
crlf LICENSE "$stage/LICENSE.txt"
for licence in "$prefix"/licenses/*.txt; do
  crlf "$licence" "$stage/licenses/$(basename "$licence")"
done
# The compiler links its runtimes into both programs as well: mingw-w64's (the C runtime with
# its gdtoa and printf family, and winpthreads) and GCC's (libstdc++, libgcc). Their licences
# as Debian states them, from the package that holds the very file linked.
debian_copyright() {
  local file package
  file=$(readlink -f "$("$WINDOWS_TRIPLET-g++-posix" -print-file-name="$1")")
  package=$(dpkg-query -S "$file" | sed -n '1s/: .*//p')
  if [ -z "$package" ] || [ ! -s "/usr/share/doc/$package/copyright" ]; then
    echo "windows.sh: no Debian copyright file for $file" >&2
    return 1
  fi
  echo "/usr/share/doc/$package/copyright"
}
mingw_copyright=$(debian_copyright libwinpthread.a)
{
  echo "mingw-w64's runtime, linked into both programs: its C runtime (crt2.o, libmingw32,"
  echo "libmingwex with gdtoa and the printf family, libmsvcrt's additions) and winpthreads."
  echo "Debian's copyright file of the package they come from follows whole."
  echo
  cat "$mingw_copyright"
} >"$out/mingw-w64.txt"
gcc_copyright=$(debian_copyright libstdc++.a)
{
  echo "GCC's runtime libraries, linked into both programs (libstdc++, libgcc, libgcc_eh):"
  echo "GCC's licence and its runtime library exception, from Debian's copyright file of the"
  echo "package they come from."
  echo
  sed -n '/^GCC is Copyright/,/requirements of the license of GCC\./p' "$gcc_copyright"
} >"$out/gcc-runtime.txt"
grep -q "GCC RUNTIME LIBRARY EXCEPTION" "$out/gcc-runtime.txt" ||
  { echo "windows.sh: no runtime library exception in $gcc_copyright" >&2; exit 1; }
crlf "$out/mingw-w64.txt" "$stage/licenses/mingw-w64.txt"
crlf "$out/gcc-runtime.txt" "$stage/licenses/gcc-runtime.txt"
# The same bytes from the same sources: fixed times, no extra attributes, sorted names.
find "$stage" -exec touch -d "$release_date 00:00:00 UTC" {} +
rm -f "$out/$name.zip"
(cd "$out/zip" && find "$name" -type f | LC_ALL=C sort | zip -q -X -D -9 "../$name.zip" -@)
echo "$out/$name.zip ($(stat -c %s "$out/$name.zip") bytes)"
