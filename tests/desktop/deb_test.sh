#!/usr/bin/env bash
# The Debian package: cpack builds it from the build directory, lintian finds no error in it,
# its control file names the shared libraries' packages (dpkg-shlibdeps) and the project's
# version, and the ringhunt-replay unpacked from it replays a script to the golden trace.
# Status 77 (skipped) when a packaging tool is missing, naming its Debian package.
#   deb_test.sh BUILD_DIR VERSION SCRIPT TRACE
set -uo pipefail
build=$1
version=$2
script=$3
trace=$4

for need in dpkg-deb:dpkg dpkg-shlibdeps:dpkg-dev file:file lintian:lintian; do
  command -v "${need%%:*}" >/dev/null && continue
  echo "SKIPPED: the package test needs ${need%%:*}" \
    "(Debian: apt-get install ${need#*:}; ./dev test installs it)"
  exit 77
done
fail() {
  echo "FAIL: $*"
  exit 1
}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
(cd "$work" && cpack -G DEB -B "$work/out" --config "$build/CPackConfig.cmake") \
  >"$work/cpack.log" 2>&1 || fail "cpack: $(tail -n 20 "$work/cpack.log")"
deb=$(find "$work/out" -maxdepth 1 -name '*.deb')
[ "$(echo "$deb" | wc -l)" -eq 1 ] && [ -n "$deb" ] || fail "cpack made no single .deb: $deb"

# Errors are what a Debian maintainer must mend, and lintian fails on them; warnings and notes
# are shown, not failed on, since each lintian release adds its own.
lintian --no-cfg --fail-on error "$deb" >"$work/lintian" 2>&1
lintian_status=$?
grep -v '^running with root privileges' "$work/lintian" >&2
[ "$lintian_status" -eq 0 ] || fail "lintian (status $lintian_status):
$(grep -v '^running with root privileges' "$work/lintian")"

dpkg-deb --field "$deb" Package Version Depends >"$work/control"
grep -qx "Package: ringhunt" "$work/control" || fail "package name: $(cat "$work/control")"
grep -qx "Version: $version" "$work/control" || fail "package version: $(cat "$work/control")"
depends=$(sed -n 's/^Depends: //p' "$work/control")
for library in libc6 libstdc++6 libpng16-16; do
  echo "$depends" | grep -qw "$library" || fail "Depends lacks $library: $depends"
done
if [ -e "$build/ringhunt" ]; then
  echo "$depends" | grep -qw "libsdl2-2.0-0" || fail "Depends lacks libsdl2-2.0-0: $depends"
fi

dpkg-deb -x "$deb" "$work/root"
"$work/root/usr/games/ringhunt-replay" "$script" >"$work/trace" 2>"$work/err" ||
  fail "the packaged ringhunt-replay failed: $(cat "$work/err")"
cmp -s "$work/trace" "$trace" || fail "the packaged ringhunt-replay gives another trace"
echo "package $(basename "$deb"): ok (Depends: $depends)"
