#!/usr/bin/env bash
# Runs ringhunt_window_pad_test on an Xvfb display of its own; skipped (status 77) without Xvfb.
#   pad_test.sh PAD_TEST
set -uo pipefail
if ! command -v Xvfb >/dev/null; then
  echo "SKIPPED: the pad test needs Xvfb (Debian: apt-get install xvfb; ./dev test installs it)"
  exit 77
fi
work=$(mktemp -d)
Xvfb -displayfd 3 -screen 0 800x600x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb=$!
trap 'kill $xvfb 2>/dev/null; wait 2>/dev/null; rm -rf "$work"' EXIT
for _ in $(seq 50); do
  [ -s "$work/display" ] && break
  sleep 0.1
done
[ -s "$work/display" ] || { echo "FAIL: Xvfb did not start: $(cat "$work/xvfb.log")"; exit 1; }
unset WAYLAND_DISPLAY SDL_VIDEODRIVER
DISPLAY=:$(cat "$work/display") timeout 60 "$1"
