#!/usr/bin/env bash
# The install tree as a packager gets it: `cmake --install` into a temporary DESTDIR, then
# one check of it, named by the first argument:
#   tree      every file in its place: programs, launcher, metainfo, icons, man pages, licence,
#             copyright file and changelog
#   desktop   desktop-file-validate accepts the launcher
#   metainfo  appstreamcli accepts the metainfo, offline and strictly
#   man       groff renders both man pages without a warning
#   version   one version in --version of both programs, the metainfo, the man pages and the
#             changelog
# Status 77 (skipped) when the check's tool is missing, naming its Debian package.
#   install_test.sh CHECK BUILD_DIR VERSION
set -uo pipefail
check=$1
build=$2
version=$3

need() { # need COMMAND PACKAGE
  command -v "$1" >/dev/null && return 0
  echo "SKIPPED: the $check check needs $1 (Debian: apt-get install $2; ./dev test installs it)"
  exit 77
}
fail() {
  echo "FAIL: $*"
  exit 1
}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
DESTDIR=$work/root cmake --install "$build" --prefix /usr >"$work/install.log" 2>&1 ||
  fail "cmake --install: $(cat "$work/install.log")"
root=$work/root/usr
id=org.ringhunt.ringhunt
window=yes
[ -e "$build/ringhunt" ] || window=no

case "$check" in
  tree)
    expected=(games/ringhunt-replay share/man/man6/ringhunt-replay.6.gz
      share/doc/ringhunt/LICENSE share/doc/ringhunt/README.md share/doc/ringhunt/copyright
      share/doc/ringhunt/changelog.gz)
    if [ "$window" = yes ]; then
      expected+=(games/ringhunt share/man/man6/ringhunt.6.gz "share/applications/$id.desktop"
        "share/metainfo/$id.metainfo.xml" "share/icons/hicolor/scalable/apps/$id.svg")
      for size in 16 32 48 128 256; do
        expected+=("share/icons/hicolor/${size}x$size/apps/$id.png")
      done
    fi
    (cd "$root" && find . -type f | sed 's|^\./||' | sort) >"$work/found"
    printf '%s\n' "${expected[@]}" | sort >"$work/expected"
    diff "$work/expected" "$work/found" >"$work/diff" ||
      fail "the install tree differs from the expected one (< missing, > unexpected):
$(cat "$work/diff")"
    for program in "$root"/games/*; do
      [ -x "$program" ] || fail "$program is not executable"
    done
    if [ "$window" = yes ]; then
      need identify imagemagick
      for size in 16 32 48 128 256; do
        got=$(identify -format '%w %h' "$root/share/icons/hicolor/${size}x$size/apps/$id.png")
        [ "$got" = "$size $size" ] || fail "the ${size}px icon is $got"
      done
      need xmllint libxml2-utils
      xmllint --noout "$root/share/icons/hicolor/scalable/apps/$id.svg" 2>"$work/svg" ||
        fail "the SVG icon is not well-formed XML: $(cat "$work/svg")"
    fi
    ;;
  desktop)
    [ "$window" = yes ] || { echo "SKIPPED: built without the window"; exit 77; }
    need desktop-file-validate desktop-file-utils
    desktop-file-validate "$root/share/applications/$id.desktop" || fail "desktop-file-validate"
    grep -qx "Icon=$id" "$root/share/applications/$id.desktop" || fail "the launcher's icon"
    grep -qx "Exec=ringhunt" "$root/share/applications/$id.desktop" || fail "the launcher's Exec"
    ;;
  metainfo)
    [ "$window" = yes ] || { echo "SKIPPED: built without the window"; exit 77; }
    need appstreamcli appstream
    appstreamcli validate --no-net --strict "$root/share/metainfo/$id.metainfo.xml" ||
      fail "appstreamcli validate"
    ;;
  man)
    need groff groff-base
    for page in "$root"/share/man/man6/*.6.gz; do
      out=$(gzip -dc "$page" | groff -man -ww -z 2>&1) || fail "groff failed on $page: $out"
      [ -z "$out" ] || fail "groff warns on $(basename "$page"): $out"
    done
    ;;
  version)
    got=$("$root/games/ringhunt-replay" --version)
    [ "$got" = "ringhunt-replay $version" ] || fail "ringhunt-replay --version: $got"
    gzip -dc "$root/share/man/man6/ringhunt-replay.6.gz" |
      grep -q "^\.TH .* \"ringhunt $version\"" ||
      fail "ringhunt-replay.6 does not carry version $version"
    got=$(gzip -dc "$root/share/doc/ringhunt/changelog.gz" | head -n 1)
    [ "$got" = "ringhunt ($version) unstable; urgency=medium" ] ||
      fail "the changelog's latest entry is not version $version: $got"
    if [ "$window" = yes ]; then
      got=$("$root/games/ringhunt" --version)
      [ "$got" = "ringhunt $version" ] || fail "ringhunt --version: $got"
      gzip -dc "$root/share/man/man6/ringhunt.6.gz" | grep -q "^\.TH .* \"ringhunt $version\"" ||
        fail "ringhunt.6 does not carry version $version"
      grep -q "<release version=\"$version\"" "$root/share/metainfo/$id.metainfo.xml" ||
        fail "the metainfo does not carry version $version"
    fi
    ;;
  *)
    fail "unknown check '$check'"
    ;;
esac
echo "install $check: ok"
