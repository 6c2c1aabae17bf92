#!/usr/bin/env bash
# The README's pictures in docs/: the game's by ringhunt-replay from the scripts kept beside
# them, the page's as the web test saved them; made anew, or held against the kept ones.
#   scripts/docs_pictures.sh [--check] [BUILD]           the game's pictures (BUILD: build)
#   scripts/docs_pictures.sh [--check] --page WEB [BUILD] the page's, from WEB/screenshots/
#   scripts/docs_pictures.sh [--check] --window [BUILD]  the table of kept games (ringhunt
#                                                        --scores on the docs' scripts) and
#                                                        the viewer, from BUILD/screenshots/
# --check changes nothing and fails, naming the command that re-makes them, when a kept
# picture differs from what the tools make now. The game's are held by every pixel (and every
# GIF frame with its delay), the page's, which depend on the browser, by size and main
# colours, and so are the table's and the viewer's, which depend on the fonts and the window
# manager. The options come in any order. BUILD holds ringhunt-replay, for --check
# ringhunt-picture-check, which only a build with its tests has, and for --window ringhunt.
set -euo pipefail
cd "$(dirname "$0")/.."

usage="usage: scripts/docs_pictures.sh [--check] [--page WEB | --window] [BUILD]"
check=false
web=
build=
window=false
while [ $# -gt 0 ]; do
  case "$1" in
    --check) check=true ;;
    --window) window=true ;;
    --page)
      [ $# -ge 2 ] || { echo "docs_pictures.sh: --page needs the web build folder" >&2; exit 2; }
      web=$2
      shift
      ;;
    -h | --help) echo "$usage"; exit 0 ;;
    -*) echo "docs_pictures.sh: unknown option $1; $usage" >&2; exit 2 ;;
    *)
      if [ -n "$build" ]; then
        echo "docs_pictures.sh: one build folder only, not $1 too; $usage" >&2
        exit 2
      fi
      build=$1
      ;;
  esac
  shift
done
build=${build:-build}
replay=$build/ringhunt-replay
compare=$build/tests/docs/ringhunt-picture-check
# Making the game's pictures takes the replay tool alone; checking takes the picture check,
# which only a build with its tests has.
needed=()
[ -n "$web" ] || needed+=("$replay")
! $check || needed+=("$compare")
for tool in "${needed[@]}"; do
  [ -x "$tool" ] && continue
  if [ "$tool" = "$compare" ]; then
    echo "docs_pictures.sh: no $tool (--check needs a build with its tests," \
      "RINGHUNT_TESTS=ON)" >&2
  else
    echo "docs_pictures.sh: no $tool (build first)" >&2
  fi
  exit 1
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Each picture, the script it is played from and where the run stops: the opening text
# during its pause, a moment of play late in a long game, that game's end at its question,
# and a short game from its start to a while after its end.
pictures=(
  "opening.png long_game.script --max-ticks 1 --screen-scale 2"
  "play.png long_game.script --max-ticks 1750 --screen-scale 2"
  "end.png long_game.script --max-ticks 1905 --screen-scale 2"
  "game.gif short_game.script --max-ticks 225 --gif-scale 2"
)
page_pictures=(page-desktop.png page-phone.png)

if $window; then
  # The table as a player with the two docs' games kept sees it: ringhunt --scores, the
  # home folder shown as ~, in UTC, drawn in a monospaced font.
  remake="scripts/docs_pictures.sh --window $build (after ctest -R window_viewer in $build)"
  [ -x "$build/ringhunt" ] || { echo "docs_pictures.sh: no $build/ringhunt (build first)" >&2; exit 1; }
  [ -f "$build/screenshots/viewer.png" ] ||
    { echo "docs_pictures.sh: no $build/screenshots/viewer.png; run ctest -R window_viewer in $build" >&2; exit 1; }
  games=$work/home/.local/share/ringhunt/games
  mkdir -p "$games"
  # Each played to its end: "n" at the question after the death.
  { cat docs/long_game.script; echo "2000 n"; } >"$games/20261224T183012Z.script"
  { cat docs/short_game.script; echo "400 n"; } >"$games/20261225T091547Z.script"
  HOME=$work/home TZ=UTC "$build/ringhunt" --scores >"$work/table.txt" ||
    { echo "docs_pictures.sh: ringhunt --scores failed" >&2; exit 1; }
  sed -i "s|$work/home|~|" "$work/table.txt"
  convert -background '#000000' -fill '#aaaaaa' -font DejaVu-Sans-Mono -pointsize 16 \
    -bordercolor "#000000" -border 16 "label:$(cat "$work/table.txt")" "$work/table.png"
  cp "$build/screenshots/viewer.png" "$work/viewer.png"
  kind=colours
  made=(table.png viewer.png)
elif [ -n "$web" ]; then
  remake="scripts/docs_pictures.sh --page $web $build (after tests/web/end_to_end_test.sh $web)"
  for name in "${page_pictures[@]}"; do
    [ -f "$web/screenshots/$name" ] ||
      { echo "docs_pictures.sh: no $web/screenshots/$name; run tests/web/end_to_end_test.sh $web" >&2; exit 1; }
    cp "$web/screenshots/$name" "$work/$name"
  done
  kind=colours
  made=("${page_pictures[@]}")
else
  remake="scripts/docs_pictures.sh $build"
  made=()
  for entry in "${pictures[@]}"; do
    read -r name script options <<<"$entry"
    output=--screen
    [[ $name == *.gif ]] && output=--gif
    # shellcheck disable=SC2086 # the options are words of the table above
    "$replay" $options "$output" "$work/$name" --trace "$work/$name.trace" "docs/$script" ||
      { echo "docs_pictures.sh: ringhunt-replay failed on docs/$script" >&2; exit 1; }
    made+=("$name")
  done
  kind=same
fi

if ! $check; then
  for name in "${made[@]}"; do mv "$work/$name" "docs/$name"; done
  echo "docs_pictures.sh: made ${made[*]} in docs/"
  exit 0
fi
failed=0
for name in "${made[@]}"; do
  if [ ! -f "docs/$name" ]; then
    echo "FAIL: docs/$name is missing"
    failed=1
  elif ! why=$("$compare" "$kind" "docs/$name" "$work/$name" 2>&1); then
    echo "FAIL: ${why:-docs/$name differs}"
    failed=1
  fi
done
if [ "$failed" -ne 0 ]; then
  echo "the kept pictures differ from what the build makes; re-make them with: $remake"
  exit 1
fi
echo "docs_pictures.sh: ${made[*]} are what the build makes"
