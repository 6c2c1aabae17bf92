# The libraries the Windows build links (zlib, libpng, libdeflate, giflib, SDL2), built
# statically with mingw-w64 from Debian's own source packages, once per set of versions.
# Sourced by scripts/windows.sh; windows_deps CACHE_ROOT prints the prefix they are in.

WINDOWS_TRIPLET=x86_64-w64-mingw32
WINDOWS_SOURCE_PACKAGES=(zlib libpng1.6 libdeflate giflib libsdl2)

# apt with a private list folder of deb-src entries made from the system's own Debian
# stanzas: the system's sources and lists are left as they are.
windows_apt() {
  local apt_dir=$1
  shift
  # As root, apt's download user could not read the private folder; the files are still
  # checked against the signed lists.
  local sandbox=()
  [ "$(id -u)" -ne 0 ] || sandbox=(-o APT::Sandbox::User=root)
  apt-get "${sandbox[@]}" -o Dir::Etc::SourceParts="$apt_dir/parts" -o Dir::Etc::SourceList=/dev/null \
    -o Dir::State::Lists="$apt_dir/lists" -o Dir::Cache="$apt_dir/cache" "$@"
}

windows_apt_setup() {
  local apt_dir=$1
  mkdir -p "$apt_dir/parts" "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial"
  local found=0
  for stanzas in /etc/apt/sources.list.d/*.sources; do
    [ -f "$stanzas" ] || continue
    grep -q "deb.debian.org\|debian.org/debian" "$stanzas" || continue
    sed 's/^Types:.*/Types: deb-src/' "$stanzas" >"$apt_dir/parts/$(basename "$stanzas")"
    found=1
  done
  if [ -f /etc/apt/sources.list ] && grep -q "^deb .*debian" /etc/apt/sources.list; then
    grep "^deb .*debian" /etc/apt/sources.list | sed 's/^deb /deb-src /' \
      >"$apt_dir/parts/from-sources-list.list"
    found=1
  fi
  if [ "$found" -eq 0 ]; then
    echo "no Debian archive among apt's sources: cannot fetch the libraries' sources" >&2
    return 1
  fi
  windows_apt "$apt_dir" update -qq
}

# The main suite's source of each package: the security suite does not serve every file.
windows_source_descriptions() {
  local apt_dir=$1
  for package in "${WINDOWS_SOURCE_PACKAGES[@]}"; do
    windows_apt "$apt_dir" source --print-uris -qq "$package/bookworm" | grep "\.dsc'" |
      awk '{print $2, $4}'
  done
}

windows_cc() { echo "$WINDOWS_TRIPLET-gcc-posix"; }

# Plain C libraries are compiled file by file: their own build systems add nothing a static
# library needs here. Source paths are recorded relative to the library's folder (as for
# SDL below), so that the programs do not carry the cache's place.
windows_static_library() {
  local name=$1 objects_dir=$2 prefix=$3
  shift 3
  mkdir -p "$objects_dir"
  local objects=()
  for source in "$@"; do
    local object=$objects_dir/$(echo "$source" | tr / _).o
    "$(windows_cc)" -O2 -ffile-prefix-map="$PWD"=. -c "$source" -o "$object" $WINDOWS_CFLAGS
    objects+=("$object")
  done
  "$WINDOWS_TRIPLET-ar" rcs "$prefix/lib/lib$name.a" "${objects[@]}"
}

windows_build_zlib() {
  local src=$1 prefix=$2
  (cd "$src" && WINDOWS_CFLAGS="-I." windows_static_library z "$src/objects" "$prefix" \
    adler32.c compress.c crc32.c deflate.c gzclose.c gzlib.c gzread.c gzwrite.c infback.c \
    inffast.c inflate.c inftrees.c trees.c uncompr.c zutil.c)
  cp "$src/zlib.h" "$src/zconf.h" "$prefix/include/"
  cp "$src/README" "$prefix/licenses/zlib.txt"
}

windows_build_libpng() {
  local src=$1 prefix=$2
  cp "$src/scripts/pnglibconf.h.prebuilt" "$src/pnglibconf.h"
  (cd "$src" && WINDOWS_CFLAGS="-I. -I$prefix/include" windows_static_library png \
    "$src/objects" "$prefix" png.c pngerror.c pngget.c pngmem.c pngpread.c pngread.c \
    pngrio.c pngrtran.c pngrutil.c pngset.c pngtrans.c pngwio.c pngwrite.c pngwtran.c \
    pngwutil.c)
  cp "$src/png.h" "$src/pngconf.h" "$src/pnglibconf.h" "$prefix/include/"
  cp "$src/LICENSE" "$prefix/licenses/libpng.txt"
}

windows_build_libdeflate() {
  local src=$1 prefix=$2
  local sources
  mapfile -t sources < <(cd "$src" && find lib -name '*.c' | sort)
  (cd "$src" && WINDOWS_CFLAGS="-I." windows_static_library deflate "$src/objects" "$prefix" \
    "${sources[@]}")
  cp "$src/libdeflate.h" "$prefix/include/"
  cp "$src/COPYING" "$prefix/licenses/libdeflate.txt"
  local version
  version=$(sed -n 's/^#define LIBDEFLATE_VERSION_STRING.*"\(.*\)".*/\1/p' "$src/libdeflate.h")
  cat >"$prefix/lib/pkgconfig/libdeflate.pc" <<EOF
prefix=$prefix
Name: libdeflate
Description: Fast implementation of DEFLATE, zlib, and gzip
Version: $version
Libs: -L\${prefix}/lib -ldeflate
Cflags: -I\${prefix}/include
EOF
}

windows_build_giflib() {
  local src=$1 prefix=$2
  (cd "$src" && WINDOWS_CFLAGS="-I." windows_static_library gif "$src/objects" "$prefix" \
    dgif_lib.c egif_lib.c gifalloc.c gif_err.c gif_font.c gif_hash.c openbsd-reallocarray.c \
    quantize.c)
  cp "$src/gif_lib.h" "$prefix/include/"
  cp "$src/COPYING" "$prefix/licenses/giflib.txt"
}

windows_build_libsdl2() {
  local src=$1 prefix=$2 toolchain=$3
  cmake -S "$src" -B "$src/build" -G "Unix Makefiles" -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" -DSDL_SHARED=OFF \
    -DSDL_STATIC=ON -DSDL_TEST=OFF -DSDL_TESTS=OFF -DCMAKE_C_FLAGS="-ffile-prefix-map=$src=." \
    >/dev/null
  cmake --build "$src/build" -j "${WINDOWS_JOBS:-6}" >/dev/null
  cmake --install "$src/build" >/dev/null
  cp "$src/LICENSE.txt" "$prefix/licenses/SDL2.txt"
}

# windows_fetch_source WORK APT_DIR PACKAGE: the package's Debian source unpacked into
# WORK/PACKAGE, its messages in WORK/PACKAGE.log.
windows_fetch_source() {
  local work=$1 apt_dir=$2 package=$3
  # apt-get source checks each file against the signed Sources list, as it always does.
  (cd "$work" && windows_apt "$apt_dir" source --download-only -qq "$package/bookworm" &&
    dpkg-source -x "$(ls "$package"_*.dsc)" "$work/$package") >"$work/$package.log" 2>&1
}

# windows_deps CACHE_ROOT TOOLCHAIN: makes CACHE_ROOT/KEY (KEY from the sources' versions
# and hashes, the compiler and this recipe) unless it is complete already, and prints it.
# One build at a time in a cache: two checkouts sharing it would empty each other's work
# folder and prefix, and apt's lists, midway. The lock is the kernel's, so a build that dies
# leaves none behind.
windows_deps() {
  # Run in a command substitution, where errexit is off unless set again: any failed step
  # must stop the build before the prefix is marked complete.
  set -e
  local cache_root=$1 toolchain=$2
  local apt_dir=$cache_root/apt
  mkdir -p "$cache_root"
  local lock
  exec {lock}>>"$cache_root/lock"
  if ! flock --nonblock "$lock"; then
    echo "waiting for another build of the libraries in $cache_root to end" >&2
    flock "$lock"
  fi
  local descriptions=""
  if windows_apt_setup "$apt_dir" >&2; then
    descriptions=$(windows_source_descriptions "$apt_dir")
  fi
  if [ "$(echo "$descriptions" | grep -c dsc)" -ne ${#WINDOWS_SOURCE_PACKAGES[@]} ]; then
    # Without the archive (offline, say), the libraries built last time serve if complete.
    local last
    last=$(cat "$cache_root/last" 2>/dev/null || true)
    if [ -n "$last" ] && [ -f "$cache_root/$last/complete" ]; then
      echo "apt could not name the sources; using the libraries built last time, $last" >&2
      echo "$cache_root/$last"
      return 0
    fi
    echo "apt did not name a source for each of ${WINDOWS_SOURCE_PACKAGES[*]}" >&2
    return 1
  fi
  local key
  key=$({
    echo "$descriptions"
    "$(windows_cc)" --version | head -n 1
    sha256sum "${BASH_SOURCE[0]}" "$toolchain" | cut -d' ' -f1
  } | sha256sum | cut -c1-16)
  local prefix=$cache_root/$key
  if [ -f "$prefix/complete" ]; then
    echo "$key" >"$cache_root/last"
    echo "$prefix"
    return 0
  fi
  echo "building the libraries from Debian's sources into $prefix" >&2
  local work=$cache_root/work-$key
  rm -rf "$work" "$prefix"
  mkdir -p "$work" "$prefix/include" "$prefix/lib/pkgconfig" "$prefix/licenses"
  echo "$descriptions" >"$prefix/sources.txt"
  for package in "${WINDOWS_SOURCE_PACKAGES[@]}"; do
    if ! windows_fetch_source "$work" "$apt_dir" "$package"; then
      cat "$work/$package.log" >&2
      echo "cannot fetch or unpack the source of $package" >&2
      return 1
    fi
    echo "  $package" >&2
    "windows_build_$(echo "$package" | sed 's/1\.6$//')" "$work/$package" "$prefix" "$toolchain"
  done
  rm -rf "$work"
  touch "$prefix/complete"
  echo "$key" >"$cache_root/last"
  echo "$prefix"
}
