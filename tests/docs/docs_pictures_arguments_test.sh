#!/usr/bin/env bash
# scripts/docs_pictures.sh reads its command line as it says: options before or after the
# build folder (--check after it still checks and changes nothing), unknown options and a
# second folder refused, and the pictures made by a build that has ringhunt-replay alone.
# Run on a copy of the script and of docs/, so the kept pictures are never touched.
#   docs_pictures_arguments_test.sh SOURCE_DIR REPLAY PICTURE-CHECK
set -uo pipefail
source_dir=$(readlink -f "$1") replay=$(readlink -f "$2") picture_check=$(readlink -f "$3")
# shellcheck source=tests/test_lib.sh
source "$(dirname "$0")/../test_lib.sh"

tree=$work/tree
mkdir -p "$tree/scripts" "$tree/docs"
cp "$source_dir/scripts/docs_pictures.sh" "$tree/scripts/"
cp "$source_dir"/docs/*.script "$source_dir"/docs/*.png "$source_dir"/docs/*.gif "$tree/docs/"
# A full build, and one made without the tests: the replay tool and no picture check.
full=$work/full
mkdir -p "$full/tests/docs" "$work/no-tests"
ln -s "$replay" "$full/ringhunt-replay"
ln -s "$picture_check" "$full/tests/docs/ringhunt-picture-check"
ln -s "$replay" "$work/no-tests/ringhunt-replay"
script=$tree/scripts/docs_pictures.sh
# A kept picture that no longer matches the build: a check must find it and leave it.
cp "$tree/docs/end.png" "$tree/docs/play.png"
stale=$(sha256sum <"$tree/docs/play.png")

# run STATUS MESSAGE ARGS...: the script's status and a piece of its output.
run() {
  local status=$1 message=$2
  shift 2
  local got code
  got=$(bash "$script" "$@" 2>&1)
  code=$?
  if [ "$code" -ne "$status" ] || [[ $got != *"$message"* ]]; then
    note_failure "docs_pictures.sh $*: status $code, '$got' (wanted $status, '$message')"
  fi
}

step "--check before or after the build folder checks, and changes nothing"
for arguments in "--check $full" "$full --check"; do
  # shellcheck disable=SC2086 # the words of the case
  run 1 "FAIL: " $arguments
  [ "$(sha256sum <"$tree/docs/play.png")" = "$stale" ] ||
    note_failure "docs_pictures.sh $arguments rewrote the kept picture"
done

step "unknown options and a second folder are refused"
run 2 "unknown option --bogus" "$full" --bogus
run 2 "one build folder only" "$full" extra
run 2 "one build folder only" --check "$full" "$full"
run 2 "--page needs" "$full" --page
[ "$(sha256sum <"$tree/docs/play.png")" = "$stale" ] ||
  note_failure "a refused command line rewrote the kept picture"

step "a build without its tests makes the pictures, and says what a check needs"
run 1 "--check needs a build with its tests" "$work/no-tests" --check
run 1 "build first" "$work/nothing"
run 0 "made opening.png play.png end.png game.gif" "$work/no-tests"
cmp -s "$tree/docs/play.png" "$source_dir/docs/play.png" ||
  note_failure "the pictures made do not match the kept ones"
run 0 "are what the build makes" "$full" --check

finish "docs_pictures.sh arguments"
