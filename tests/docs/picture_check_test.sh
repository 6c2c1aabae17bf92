#!/usr/bin/env bash
# ringhunt-picture-check tells pictures apart: the same picture passes, and a different
# pixel, size, frame count or frame delay, or a main colour come or gone, fail with a line
# saying so, while a colour near the bound of main ones does not tip the check.
#   picture_check_test.sh PICTURE-CHECK REPLAY DOCS
set -uo pipefail
check=$1 replay=$2 docs=$3
# shellcheck source=tests/test_lib.sh
source "$(dirname "$0")/../test_lib.sh"

# The short game's GIF cut one tick earlier: one frame fewer and a shorter last stand; and a
# moment of its play at 320 x 200 beside the same at 640 x 480.
"$replay" --max-ticks 224 --gif "$work/earlier.gif" "$docs/short_game.script" >/dev/null
"$replay" --max-ticks 100 --gif "$work/other.gif" "$docs/short_game.script" >/dev/null
"$replay" --max-ticks 1 --screen "$work/small.png" "$docs/long_game.script" >/dev/null
# The phone-size page (329,160 pixels) with a square of a colour of its own: 15 x 15 covers
# too little to count, 20 x 20 counts, and 10 x 10 is still found where 20 x 20 counted.
square() {
  convert "$docs/page-phone.png" -fill '#123456' -draw "rectangle 10,10 $((9 + $1)),$((9 + $1))" \
    "$work/square-$1.png"
}
for side in 10 15 20; do square "$side"; done

# mode kept made status message (- for none)
while read -r mode kept made status message; do
  got=$("$check" "$mode" "$kept" "$made" 2>&1)
  code=$?
  if [ "$message" = - ]; then
    matches=$([ -z "$got" ] && echo yes)
  else
    matches=$([[ $got == *"$message"* ]] && echo yes)
  fi
  if [ "$code" -ne "$status" ] || [ "$matches" != yes ]; then
    note_failure "$mode $kept $made: status $code, '$got' (wanted $status, '$message')"
  fi
done <<CASES
same $docs/play.png $docs/play.png 0 -
same $docs/game.gif $docs/game.gif 0 -
same $docs/play.png $docs/end.png 1 differs at pixel 0, 0
same $docs/opening.png $work/small.png 1 the size is 320 x 200, not 640 x 480
same $docs/game.gif $work/other.gif 1 frames, not
same $docs/game.gif $work/earlier.gif 1 hundredths, not
same $docs/game.gif $docs/end.png 1 is not a GIF
colours $docs/page-phone.png $docs/page-phone.png 0 -
colours $docs/page-desktop.png $docs/page-phone.png 1 the size is 390 x 844, not 1024 x 800
colours $docs/play.png $docs/end.png 1 main colours differ
colours $docs/page-phone.png $work/square-15.png 0 -
colours $docs/page-phone.png $work/square-20.png 1 it has #123456 where
colours $work/square-20.png $docs/page-phone.png 1 next to none of #123456
colours $work/square-20.png $work/square-10.png 0 -
colours $work/square-10.png $work/square-20.png 0 -
nonsense $docs/play.png $docs/play.png 2 usage:
CASES
finish "picture check"
