#!/usr/bin/env bash
# The Windows build under Wine against the Linux build. The zip: each library and object the
# programs' links took in has its licence there. ringhunt-replay.exe: the trace, the
# screen PNG and the GIF byte for byte on the golden scripts and on a few hundred random
# ones, the status and message of each bad script, a PNG on standard output, one file under
# several spellings (trailing dots and spaces, the shell's redirections), devices beside each
# other, read-only files kept, old outputs kept and new ones removed when the run never begins,
# files under a folder named with accents and CJK. ringhunt.exe in a window on Xvfb: the opening
# in its colours, the pause ended by a key, the ring steered by main-row and keypad digits, Esc
# with status 0, the fatal report with no display, Print Screen into a read-only Pictures
# folder, a game recorded under Wine replaying in Linux's tool and back, and a session kept in
# %LOCALAPPDATA%, listed by --scores as the Linux build lists it, watched with --watch.
# Skipped (77) when Wine or the X tools are missing.
#   wine_test.sh WINDOWS_BUILD LINUX_BUILD [RANDOM_SCRIPTS]
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
windows_build=$(readlink -f "$1")
linux_build=$(readlink -f "$2")
random_scripts=${3:-300}
data=$here/../data

# shellcheck source=tests/window/x_test_lib.sh
source "$here/../window/x_test_lib.sh"
skip_without "the Wine test" wine:wine wineserver:wine64 Xvfb:xvfb xdotool:xdotool \
  import:imagemagick unzip:unzip objdump:binutils
# shellcheck source=tests/window/x_session.sh
source "$here/../window/x_session.sh"

win_replay=$windows_build/ringhunt-replay.exe
win_game=$windows_build/ringhunt.exe
replay=$linux_build/ringhunt-replay
probe=$linux_build/tests/window/ringhunt_window_probe

# Wine of our own: its prefix (and the Pictures folder it links into HOME) in the scratch
# folder, UTF-8 names, no debug chatter, one wineserver kept up for the whole test.
export HOME=$work/home WINEPREFIX=$work/home/prefix WINEDEBUG=-all LC_ALL=C.UTF-8
export WINEDLLOVERRIDES="mscoree,mshtml="
mkdir -p "$HOME/Pictures"
end_wine() { wineserver -k 2>/dev/null; }
trap 'end_wine; _test_lib_cleanup' EXIT
step "the zip: both programs with icon, version and manifest, the texts in CRLF"
version=$("$replay" --version | awk '{print $2}')
zip=$windows_build/ringhunt-$version-windows-x86_64.zip
mkdir -p "$work/unzipped"
unzip -q "$zip" -d "$work/unzipped" || fail "cannot unpack $zip"
unpacked=$work/unzipped/ringhunt-$version-windows-x86_64
for file in ringhunt.exe ringhunt-replay.exe README.txt LICENSE.txt licenses/SDL2.txt \
  licenses/zlib.txt licenses/libpng.txt licenses/libdeflate.txt licenses/giflib.txt \
  licenses/mingw-w64.txt licenses/gcc-runtime.txt; do
  [ -s "$unpacked/$file" ] || fail "the zip lacks $file"
done
# The DLLs a program may need: Windows' own.
windows_dlls='kernel32.dll|user32.dll|gdi32.dll|winmm.dll|imm32.dll|ole32.dll|oleaut32.dll'
windows_dlls+='|version.dll|shell32.dll|advapi32.dll|setupapi.dll|msvcrt.dll|api-ms-win-.*'
windows_dlls+='|cfgmgr32.dll|hid.dll'
# Every library and object each program's link took in (its link map) has its licence in the
# zip, holding a line that shows it is that licence. Our own libraries are relative to the
# build; a Windows DLL's import library brings nothing but the stubs that call the DLL.
# licence_of FILE: the licence in the zip and a line of it, or "-" for none needed.
licence_of() {
  case "$1" in
    /*) ;;
    *) echo "LICENSE.txt MIT License"; return ;;
  esac
  case "$(basename "$1")" in
    libSDL2.a | libSDL2main.a) echo "licenses/SDL2.txt Sam Lantinga" ;;
    libz.a) echo "licenses/zlib.txt Jean-loup Gailly" ;;
    libpng.a) echo "licenses/libpng.txt PNG Reference Library" ;;
    libdeflate.a) echo "licenses/libdeflate.txt Eric Biggers" ;;
    libgif.a) echo "licenses/giflib.txt Eric S. Raymond" ;;
    crt2.o | libmingw32.a | libmingwex.a | libmsvcrt.a | libmoldname.a | libuuid.a | libm.a)
      echo "licenses/mingw-w64.txt Lucent Technologies" ;;
    libpthread.a | libwinpthread.a) echo "licenses/mingw-w64.txt winpthreads" ;;
    libstdc++.a | libgcc.a | libgcc_eh.a | crtbegin.o | crtend.o)
      echo "licenses/gcc-runtime.txt GCC RUNTIME LIBRARY EXCEPTION" ;;
    *)
      local dll
      dll=$(basename "$1" .a)
      dll=${dll#lib}.dll
      if grep -qxiE "$windows_dlls" <<<"$dll"; then echo "-"; else echo "?"; fi
      ;;
  esac
}
for program in ringhunt ringhunt-replay; do
  map=$windows_build/$program.map
  [ -s "$map" ] || fail "no link map $map"
  # Archive members pulled in (a line of their own, NAME.a(MEMBER)), and objects loaded whole.
  { sed -n 's/^\([^ (]*\.a\)(.*/\1/p' "$map"; sed -n 's/^LOAD \(.*\.o\)$/\1/p' "$map"; } |
    sort -u >"$work/linked.txt"
  [ -s "$work/linked.txt" ] || fail "$map names nothing linked in"
  while read -r linked; do
    case "$linked" in /*) linked=$(readlink -m "$linked") ;; esac
    read -r licence line <<<"$(licence_of "$linked")"
    case "$licence" in
      -) ;;
      \?) note_failure "$program.exe links $linked, whose licence this test does not know" ;;
      *)
        grep -qF "$line" "$unpacked/$licence" 2>/dev/null ||
          note_failure "$program.exe links $linked, but the zip's $licence lacks '$line'"
        ;;
    esac
  done <"$work/linked.txt"
done
[ "$failures" -eq 0 ] || fail "a library linked in has no licence in the zip"
for text in README.txt LICENSE.txt licenses/SDL2.txt; do
  [ "$(grep -c $'\r$' "$unpacked/$text")" -eq "$(wc -l <"$unpacked/$text")" ] ||
    fail "$text has lines without CRLF"
done
for program in ringhunt ringhunt-replay; do
  exe=$unpacked/$program.exe
  strings -e l "$exe" >"$work/wide-strings.txt"
  strings "$exe" >"$work/strings.txt"
  grep -qx "$version" "$work/wide-strings.txt" || fail "$program.exe has no version resource"
  grep -q "PerMonitorV2" "$work/strings.txt" || fail "$program.exe has no DPI-aware manifest"
  grep -q "activeCodePage" "$work/strings.txt" || fail "$program.exe has no UTF-8 code page"
  # Nothing but Windows' own DLLs.
  objdump -p "$exe" | sed -n 's/^\tDLL Name: //p' | tr 'A-Z' 'a-z' | grep -vxE \
    "$windows_dlls" &&
    fail "$program.exe needs a DLL beyond Windows' own"
done
# (Read whole first: grep -q would stop reading and fail objdump's write.)
objdump -p "$unpacked/ringhunt.exe" >"$work/headers.txt"
grep -q "^Subsystem.*(Windows GUI)" "$work/headers.txt" ||
  fail "ringhunt.exe is not a windowed program"
objdump -p "$unpacked/ringhunt-replay.exe" >"$work/headers.txt"
grep -q "^Subsystem.*(Windows CUI)" "$work/headers.txt" ||
  fail "ringhunt-replay.exe is not a console program"

step "a Wine prefix"
DISPLAY= wineboot -i >"$work/wineboot.log" 2>&1 || fail "wineboot: $(tail -5 "$work/wineboot.log")"
# Z: is the root of this machine's files, as Wine maps it.
winpath() { echo "Z:${1//\//\\}"; }
cd "$work" || exit 1

step "the fatal report with no display"
# (Before any display is known to this prefix's server.)
DISPLAY= wine "$win_game" --no-keep >"$work/nodisplay.out" 2>"$work/nodisplay.err" </dev/null
status=$?
[ "$status" -ne 0 ] || fail "ringhunt.exe with no display ended with status 0"
grep -q "no display" "$work/nodisplay.out" "$work/nodisplay.err" ||
  fail "no report of the missing display: $(cat "$work/nodisplay.out" "$work/nodisplay.err")"
# A game that never starts keeps an old recording with --force, and leaves no new one.
printf 'old' >"$work/old-record.txt"
DISPLAY= wine "$win_game" --no-keep --force --record "$(winpath "$work/old-record.txt")" \
  >/dev/null 2>&1 </dev/null
[ "$(cat "$work/old-record.txt")" = old ] || fail "--force emptied a recording of a game not begun"
DISPLAY= wine "$win_game" --no-keep --record "$(winpath "$work/new-record.txt")" >/dev/null 2>&1 </dev/null
[ -e "$work/new-record.txt" ] && fail "a game not begun left its new recording behind"


# same_run NAME ARGS...: both tools on ARGS (SCRIPT last, given as a path of this machine);
# the traces, screens and GIFs, the statuses and the standard errors must be identical.
same_run() {
  local name=$1
  shift
  local args=("$@") win_args=() arg
  for arg in "${args[@]}"; do
    if [[ "$arg" == /* ]]; then win_args+=("$(winpath "$arg")"); else win_args+=("$arg"); fi
  done
  mkdir -p "$work/l/$name" "$work/w/$name"
  (cd "$work/l/$name" && "$replay" "${args[@]}" >trace 2>err; echo $? >status)
  windows_run() {
    rm -rf "$work/w/$name" && mkdir -p "$work/w/$name"
    (cd "$work/w/$name" && wine "$win_replay" "${win_args[@]}" >trace 2>err; echo $? >status)
    # Paths in messages are spelled as each system spells them.
    sed -i 's/Z:\\/\//; s/\\/\//g' "$work/w/$name/err"
    diff -r "$work/l/$name" "$work/w/$name" >"$work/diff.txt"
  }
  # Wine under load has been seen to end a run early with nothing written, once in some
  # thousand runs; a second run tells that from a fault of ours, which comes back every time.
  windows_run && return 0
  echo "$name differed once (Windows said: $(head -c 300 "$work/w/$name/err")); run again"
  windows_run ||
    fail "$name differs: $(head -c 600 "$work/diff.txt") (Windows said: $(head -c 300 \
      "$work/w/$name/err"))"
}

step "the golden scripts: trace, screen and GIF byte for byte"
for script in "$data"/*.script; do
  name=$(basename "$script" .script)
  same_run "golden-$name" --screen screen.png --gif run.gif "$(readlink -f "$script")"
  cmp -s "$work/l/golden-$name/trace" "$data/$name.trace" || fail "$name: not the golden trace"
done

step "$random_scripts random scripts"
keys=(2 4 5 6 8 2 4 6 8 y n Y N space esc enter tab mod dead x ext:75 ext:77 byte:52 ctrl-c)
make_script() {
  local seed=$1 tick=0 i
  RANDOM=$seed
  [ $((RANDOM % 3)) -eq 0 ] && echo "# ringhunt recording, start tick $(((RANDOM * 48) % 1573040))"
  for ((i = 0; i < 5 + RANDOM % 60; i++)); do
    tick=$((tick + RANDOM % 90))
    echo "$tick ${keys[RANDOM % ${#keys[@]}]}"
  done
}
mkdir -p "$work/scripts"
for ((n = 1; n <= random_scripts; n++)); do
  make_script "$n" >"$work/scripts/$n.txt"
  if [ $((n % 25)) -eq 0 ]; then
    same_run "random-$n" --max-ticks 4000 --screen screen.png --gif run.gif "$work/scripts/$n.txt"
  else
    same_run "random-$n" --max-ticks 4000 --screen screen.png "$work/scripts/$n.txt"
  fi
  rm -rf "$work/l/random-$n" "$work/w/random-$n"
done

step "a PNG on standard output survives byte for byte"
"$replay" --screen - --trace /dev/null "$data/timeout.script" >"$work/linux.png"
wine "$win_replay" --screen - --trace NUL "$(winpath "$data/timeout.script")" >"$work/wine.png" ||
  fail "the replay to standard output failed"
cmp -s "$work/linux.png" "$work/wine.png" || fail "the PNG on standard output was changed"

step "bad scripts and command lines: the same status and message"
printf '0 esc\n1 nokey\n' >"$work/bad.txt"
printf '0 esc\n' >"$work/good.txt"
printf '5 esc\n3 y\n' >"$work/backwards.txt"
printf '# ringhunt recording, start tick 99999999\n1 y\n' >"$work/header.txt"
n=0
while IFS= read -r line; do
  n=$((n + 1))
  eval "same_run bad-$n $line"
  [ "$(cat "$work/l/bad-$n/status")" = 2 ] || fail "bad case $n ($line) is not a usage error"
done <<EOF
$work/bad.txt
$work/backwards.txt
$work/header.txt
--max-ticks ten $work/good.txt
--start-tick 1573040 $work/good.txt
--frobnicate $work/good.txt
$work/good.txt $work/good.txt
--trace t.txt --trace t.txt $work/good.txt
$work/missing.txt
--max-ticks 18446744073709551619 $work/good.txt
--max-ticks 9223372036854775808 $work/good.txt
--max-ticks -1 $work/good.txt
--start-tick '' $work/good.txt
--max-ticks
--trace --max-ticks $work/good.txt
--trace=t.txt -- $work/good.txt --max-ticks
--trace t.txt --screen ./t.txt $work/good.txt
--trace $work/good.txt $work/good.txt

EOF

step "outputs that cannot be written: the same status and message"
same_run unwritable-1 --trace "$work/no/such/dir/t.txt" "$work/good.txt"
same_run unwritable-2 --screen "$work/no/such/dir/s.png" "$work/good.txt"
for n in 1 2; do
  [ "$(cat "$work/l/unwritable-$n/status")" = 1 ] || fail "unwritable case $n: not status 1"
done

step "with its standard streams closed the replay writes its outputs whole"
wine "$win_replay" --trace "$(winpath "$work/closed.trace")" --screen "$(winpath "$work/closed.png")" \
  "$(winpath "$data/timeout.script")" <&- >&- 2>&-
status=$?
[ "$status" = 0 ] || fail "with the standard streams closed: status $status"
cmp -s "$work/closed.trace" "$data/timeout.trace" || fail "the trace with no standard streams"
cmp -s "$work/closed.png" "$work/linux.png" || fail "the screen with no standard streams"

step "Windows' own spellings of one file are refused as one"
printf 'old' >"$work/Kept.txt"
wine "$win_replay" --trace "$(winpath "$work/kept.txt")" --screen "$(winpath "$work/KEPT.TXT")" \
  "$(winpath "$work/good.txt")" 2>"$work/err"
status=$?
{ [ "$status" = 2 ] && grep -q "name one file" "$work/err"; } ||
  fail "two spellings of one file: status $status: $(cat "$work/err")"
[ "$(cat "$work/Kept.txt")" = old ] || fail "the file named twice was written"

step "names as Windows opens them: its dropped trailing dots and spaces, the shell's redirections"
mkdir -p "$work/names"
cp "$work/good.txt" "$work/names/s.txt"
for spelled in "out.txt." "out.txt " "out.txt. ."; do
  wine "$win_replay" --trace "$(winpath "$work/names/out.txt")" \
    --screen "$(winpath "$work/names/$spelled")" "$(winpath "$work/names/s.txt")" 2>"$work/err"
  status=$?
  { [ "$status" = 2 ] && grep -q "name one file" "$work/err"; } ||
    fail "--screen '$spelled' beside --trace out.txt: status $status: $(cat "$work/err")"
  [ -e "$work/names/out.txt" ] && fail "'$spelled', refused, left out.txt behind"
done
wine "$win_replay" --gif "$(winpath "$work/names/s.txt ")" "$(winpath "$work/names/s.txt")" \
  2>"$work/err"
status=$?
{ [ "$status" = 2 ] && grep -q "names the input" "$work/err"; } ||
  fail "--gif 's.txt ' on the script: status $status: $(cat "$work/err")"
# The game's outputs and --play's recording, refused before any display is looked for.
DISPLAY= wine "$win_game" --record "$(winpath "$work/names/r.txt")" \
  --trace "$(winpath "$work/names/r.txt.")" --force >/dev/null 2>"$work/err" </dev/null
status=$?
{ [ "$status" = 2 ] && grep -q "name one file" "$work/err"; } ||
  fail "--record r.txt --trace r.txt.: status $status: $(cat "$work/err")"
[ -e "$work/names/r.txt" ] && fail "--record r.txt --trace r.txt. left r.txt behind"
DISPLAY= wine "$win_game" --play "$(winpath "$work/names/s.txt")" \
  --trace "$(winpath "$work/names/s.txt. ")" --force >/dev/null 2>"$work/err" </dev/null
status=$?
{ [ "$status" = 2 ] && grep -q "names the input" "$work/err"; } ||
  fail "--play s.txt --trace 's.txt. ': status $status: $(cat "$work/err")"
# Redirected by this shell: Wine's handles of its own descriptors tell the file but no volume.
(cd "$work/names" && wine "$win_replay" --trace s.txt - <s.txt 2>"$work/err")
status=$?
{ [ "$status" = 2 ] && grep -q "names the input on standard input" "$work/err"; } ||
  fail "--trace s.txt - <s.txt: status $status: $(cat "$work/err")"
cmp -s "$work/names/s.txt" "$work/good.txt" || fail "--trace s.txt - <s.txt wrote the script"
(cd "$work/names" && wine "$win_replay" --screen o.png s.txt >o.png 2>"$work/err")
status=$?
{ [ "$status" = 2 ] && grep -q "name one file" "$work/err"; } ||
  fail "--screen o.png >o.png: status $status: $(cat "$work/err")"
[ -s "$work/names/o.png" ] && fail "--screen o.png >o.png wrote o.png"

step "devices conflict with nothing; a read-only file is not replaced"
wine "$win_replay" --trace NUL --gif nul --screen NUL "$(winpath "$work/good.txt")" 2>"$work/err" ||
  fail "three outputs on NUL: $(cat "$work/err")"
# Wine shows a file without write permission as read-only, as attrib +r makes it.
for output in --trace --screen --gif; do
  rm -f "$work/names/ro" && echo old >"$work/names/ro" && chmod 444 "$work/names/ro"
  wine "$win_replay" "$output" "$(winpath "$work/names/ro")" "$(winpath "$work/good.txt")" \
    >/dev/null 2>"$work/err"
  status=$?
  [ "$status" = 1 ] || fail "$output on a read-only file: status $status: $(cat "$work/err")"
  [ "$(cat "$work/names/ro")" = old ] || fail "$output replaced a read-only file"
  grep -qx "ringhunt-replay: cannot write ${output#--} '.*ro': Permission denied" "$work/err" ||
    fail "$output on a read-only file: $(cat "$work/err")"
done

step "an output that cannot be opened leaves the others as they were"
printf 'old' >"$work/old-trace.txt"
for trace in old-trace.txt new-trace.txt; do
  wine "$win_replay" --trace "$(winpath "$work/$trace")" --screen "$(winpath "$work/no/s.png")" \
    "$(winpath "$work/good.txt")" 2>"$work/err"
  status=$?
  [ "$status" = 1 ] || fail "an unwritable screen beside --trace $trace: status $status"
done
[ "$(cat "$work/old-trace.txt")" = old ] || fail "a run that never began emptied its old trace"
[ -e "$work/new-trace.txt" ] && fail "a run that never began left its new trace behind"
# A name not yet made, spelled twice: by its case, and through a folder that is left again.
mkdir -p "$work/sub"
wine "$win_replay" --trace "$(winpath "$work/Fresh.txt")" \
  --screen "$(winpath "$work/sub/../FRESH.txt")" "$(winpath "$work/good.txt")" 2>"$work/err"
status=$?
{ [ "$status" = 2 ] && grep -q "name one file" "$work/err"; } ||
  fail "two spellings of a new file: status $status: $(cat "$work/err")"
[ -n "$(find "$work" -maxdepth 1 -iname 'fresh.txt')" ] && fail "the new file named twice was made"
# Standard output on a file, and that file by its name (appended to, so that it stays). The
# redirection is cmd's, whose handles tell their volume (this shell's own are tried above).
line="$(winpath "$win_replay") --screen - --trace $(winpath "$work/Kept.txt")"
line+=" $(winpath "$work/good.txt") >> $(winpath "$work/KEPT.txt") 2> $(winpath "$work/err")"
wine cmd /c "$line"
status=$?
{ [ "$status" = 2 ] && grep -q "name one file" "$work/err"; } ||
  fail "standard output and its file by name: status $status: $(cat "$work/err")"
[ "$(cat "$work/Kept.txt")" = old ] || fail "the file standard output is open on was written"

step "a screen replaces the old file whole; a recording is not overwritten without --force"
wine "$win_replay" --screen "$(winpath "$work/Kept.txt")" --trace NUL \
  "$(winpath "$data/timeout.script")" || fail "the screen over an old file"
cmp -s "$work/Kept.txt" "$work/linux.png" || fail "the old file was not replaced by the screen"
[ -z "$(find "$work" -maxdepth 1 -name '*.tmp')" ] || fail "a temporary was left behind"
wine "$win_game" --no-keep --record "$(winpath "$work/Kept.txt")" >"$work/out" 2>"$work/err" </dev/null
status=$?
{ [ "$status" = 2 ] && grep -q "the file exists (--force replaces it)" "$work/err"; } ||
  fail "--record over a file: status $status: $(cat "$work/err")"
cmp -s "$work/Kept.txt" "$work/linux.png" || fail "--record without --force changed the file"

step "Ctrl+C stops the replay with its trace whole and status 130"
# Wine hands a SIGINT of its process to the console's control handlers as Ctrl+C.
echo "# no keys" >"$work/idle.txt"
"$replay" --max-ticks 100000 "$work/idle.txt" | sed '$d' >"$work/idle-linux.trace"
# ctrl_c_run: the replay stopped by Ctrl+C; status 0 when it ended with 130 and its trace.
ctrl_c_run() {
  wine "$win_replay" --max-ticks 900000000000 --trace "$(winpath "$work/idle.trace")" \
    "$(winpath "$work/idle.txt")" 2>"$work/err" &
  stopped=$!
  pids+=("$stopped")
  # The first game is over within a moment (its lines wait in the file's buffer); then the
  # prompt waits to the tick limit, writing nothing.
  sleep 3
  kill -INT "$stopped"
  for ((i = 0; i < 100; i++)); do kill -0 "$stopped" 2>/dev/null || break; sleep 0.1; done
  kill -0 "$stopped" 2>/dev/null && fail "the replay still runs after Ctrl+C"
  wait "$stopped"
  status=$?
  [ "$status" -eq 130 ] && cmp -s "$work/idle.trace" "$work/idle-linux.trace"
}
# As for same_run: Wine has once been seen to kill the process outright (137); a second try
# tells that from a fault of ours.
if ! ctrl_c_run; then
  echo "Ctrl+C: status $status once; run again"
  rm -f "$work/idle.trace"
  ctrl_c_run || {
    [ "$status" -eq 130 ] || fail "Ctrl+C: status $status: $(cat "$work/err")"
    fail "the trace cut by Ctrl+C: $(diff "$work/idle.trace" "$work/idle-linux.trace" | head -5)"
  }
fi

step "a trace and a screen under a folder named with accents and CJK"
folder=$work/"Données 遊戲"
mkdir -p "$folder"
cp "$data/timeout.script" "$folder/script é.txt"
wine "$win_replay" --trace "$(winpath "$folder/trace ü.txt")" --screen "$(winpath "$folder/画面.png")" \
  "$(winpath "$folder/script é.txt")" 2>"$work/err" || fail "non-ASCII names: $(cat "$work/err")"
cmp -s "$folder/trace ü.txt" "$data/timeout.trace" || fail "the trace under the non-ASCII folder"
cmp -s "$folder/画面.png" "$work/linux.png" || fail "the screen under the non-ASCII folder"

# The prefix's desktop, started without a display by the runs above, goes with its server.
wineserver -k
wineserver -w
start_xvfb 1024x768
wineserver -p
game=""
window=""
start_game() {
  wine "$win_game" --no-keep --scale 2 "$@" >"$work/game.out" 2>"$work/game.err" </dev/null &
  game=$!
  pids+=("$game")
  until_ok 20 sh -c "xdotool search --onlyvisible --pid $game >/dev/null" ||
    fail "no window appeared: $(cat "$work/game.err")"
  window=$(xdotool search --onlyvisible --pid "$game" | head -1)
  until_ok 10 opening_shown || fail "the opening text did not appear"
}
colours_in_row() { "$probe" "$work/$1.png" colours "$2"; }
opening_shown() { shot opening && colours_in_row opening 1 | grep -qw 9; }

step "ringhunt.exe: the opening text in its colours"
start_game --record "$(winpath "$folder/partie.rec")" --trace "$(winpath "$folder/live.trace")"
for check in "1 9" "3 6" "13 12"; do
  found=$(colours_in_row opening "${check% *}")
  echo "$found" | grep -qw "${check#* }" || fail "row ${check% *} shows no colour ${check#* }"
done

# (Wine sends a Num Lock down and up before the first key, so which key ended the pause
# cannot be told here; the Linux window test tells the keys apart.)
step "a key ends the pause; main-row 6 and keypad 4 steer the ring"
xdotool key shift
until_ok 5 sh -c "import -window $window $work/play.png && ! $probe $work/play.png colours 1 | grep -qw 9" ||
  fail "the opening stayed after Shift"
xdotool key 5
sleep 0.3
shot before
xdotool key 6
sleep 0.6
shot main-row
ring_moves right before main-row >/dev/null || fail "the ring did not move right on 6"
xdotool key KP_5
sleep 0.3
shot stopped
xdotool key KP_Left KP_4
sleep 0.6
shot keypad
ring_moves left stopped keypad >/dev/null || fail "the ring did not move left on keypad 4"

step "Print Screen and F12 save into the Pictures folder, read-only as Windows marks it"
# Wine shows a folder without write permission as read-only; root still makes files in it,
# as anyone may in a read-only folder on Windows.
[ "$(id -u)" -eq 0 ] && chmod a-w "$HOME/Pictures"
xdotool key Print
until_ok 10 sh -c "ls '$HOME'/Pictures/ringhunt-*.png >/dev/null 2>&1" ||
  fail "no screenshot in Pictures: $(ls -la "$HOME/Pictures") $(cat "$work/game.err")"
saved=$(ls "$HOME"/Pictures/ringhunt-*.png | head -1)
"$probe" "$saved" size | grep -qx "1600 1200" || fail "the screenshot is $("$probe" "$saved" size)"
sleep 1.1 # the next second's name, so the count below is of files
xdotool key F12
until_ok 10 sh -c "[ \$(ls '$HOME'/Pictures/ringhunt-*.png | wc -l) -eq 2 ]" ||
  fail "F12 saved no screenshot: $(ls "$HOME/Pictures")"
chmod u+w "$HOME/Pictures"
[ -n "$(find "$work" -maxdepth 1 -name 'ringhunt-*.png')" ] &&
  fail "a screenshot went to the current folder"

step "Esc ends with status 0"
xdotool key Escape
for ((i = 0; i < 100; i++)); do kill -0 "$game" 2>/dev/null || break; sleep 0.1; done
kill -0 "$game" 2>/dev/null && fail "the game is still running after Esc"
wait "$game"
status=$?
[ "$status" -eq 0 ] || fail "Esc: status $status: $(cat "$work/game.err")"
grep -v "^ringhunt: screenshot saved to " "$work/game.err" | grep . &&
  fail "standard error: $(cat "$work/game.err")"

step "the game recorded under Wine replays to its trace in the Linux tool"
tail -1 "$folder/live.trace" | grep -q '^end ' || fail "the live trace does not end with 'end T'"
"$replay" "$folder/partie.rec" >"$work/replayed.trace" 2>"$work/err" ||
  fail "the replay of the recording: $(cat "$work/err")"
cmp -s "$folder/live.trace" "$work/replayed.trace" ||
  fail "the replayed trace differs: $(diff "$folder/live.trace" "$work/replayed.trace" | head -5)"

# play_back RECORDING TRACE: ringhunt.exe --play of RECORDING gives TRACE, with the pacing
# figures' line on standard error as on Linux.
play_back() {
  RINGHUNT_STATS=1 wine "$win_game" --no-keep --scale 1 --play "$(winpath "$1")" \
    --force --trace "$(winpath "$work/played.trace")" >"$work/game.out" 2>"$work/game.err" </dev/null &
  game=$!
  pids+=("$game")
  for ((i = 0; i < 1200; i++)); do kill -0 "$game" 2>/dev/null || break; sleep 0.1; done
  kill -0 "$game" 2>/dev/null && fail "--play of $1 still runs after 120 s"
  wait "$game" || fail "--play of $1: status $?: $(cat "$work/game.err")"
  cmp -s "$2" "$work/played.trace" ||
    fail "--play of $1 gave another trace: $(diff "$2" "$work/played.trace" | head -5)"
  grep -q "late" "$work/game.err" || fail "no pacing figures: $(cat "$work/game.err")"
}

step "the recording played by ringhunt.exe --play gives the trace again"
play_back "$folder/partie.rec" "$folder/live.trace"

step "a game recorded by the Linux ringhunt, played by ringhunt.exe --play"
"$linux_build/ringhunt" --no-keep --scale 1 --record "$work/linux.rec" --trace "$work/linux.trace" \
  >"$work/linux.out" 2>"$work/linux.err" </dev/null &
game=$!
pids+=("$game")
until_ok 10 sh -c "xdotool search --onlyvisible --pid $game >/dev/null" ||
  fail "no Linux window appeared: $(cat "$work/linux.err")"
sleep 0.5
xdotool key 6
sleep 0.8
xdotool key 8 x
sleep 0.5
xdotool key 4
sleep 0.5
xdotool key Escape
for ((i = 0; i < 100; i++)); do kill -0 "$game" 2>/dev/null || break; sleep 0.1; done
kill -0 "$game" 2>/dev/null && fail "the Linux game is still running after Esc"
wait "$game" || fail "the Linux game: status $?: $(cat "$work/linux.err")"
play_back "$work/linux.rec" "$work/linux.trace"

step "ringhunt.exe keeps the session in %LOCALAPPDATA%, lists it with --scores and watches it"
local_app_data=$(winepath -u "$(wine cmd /c echo %LOCALAPPDATA% | tr -d '\r')")
games=$local_app_data/ringhunt/games
wine "$win_game" --scale 2 --record "$(winpath "$work/kept.rec")" >"$work/game.out" \
  2>"$work/game.err" </dev/null &
game=$!
pids+=("$game")
until_ok 20 sh -c "xdotool search --onlyvisible --pid $game >/dev/null" ||
  fail "no window appeared: $(cat "$work/game.err")"
window=$(xdotool search --onlyvisible --pid "$game" | head -1)
until_ok 10 opening_shown || fail "the opening text did not appear"
# With no window manager, a window opened after others have gone gets no focus by itself.
xdotool windowfocus --sync "$window"
xdotool key shift
until_ok 5 sh -c "import -window $window $work/play.png && ! $probe $work/play.png colours 1 | grep -qw 9" ||
  fail "the opening stayed after Shift"
xdotool key 8
sleep 1
xdotool key Escape
for ((i = 0; i < 100; i++)); do kill -0 "$game" 2>/dev/null || break; sleep 0.1; done
kill -0 "$game" 2>/dev/null && fail "the kept game is still running after Esc"
wait "$game" || fail "the kept game: status $?: $(cat "$work/game.err")"
kept=$(find "$games" -name '*Z.script' | head -1)
[ -n "$kept" ] || fail "nothing kept in $games"
cmp -s "$kept" "$work/kept.rec" || fail "the kept file differs from --record's"
wine "$win_game" --scores --json >"$work/scores.json" 2>"$work/scores.err" ||
  fail "--scores under Wine: $(cat "$work/scores.err")"
# The Linux build reads the same folder as its XDG data folder: the same games, the same
# figures.
XDG_DATA_HOME=$local_app_data "$linux_build/ringhunt" --scores --json >"$work/linux-scores.json" ||
  fail "--scores of the Linux build on the Wine folder"
figures() { tr -d '\r' <"$1" | sed 's/"when":"[^"]*",//; s/"file":"[^"]*",//'; }
[ "$(wc -l <"$work/scores.json")" -eq 1 ] && [ "$(figures "$work/scores.json")" = "$(figures "$work/linux-scores.json")" ] ||
  fail "the tables differ: $(cat "$work/scores.json") / $(cat "$work/linux-scores.json")"
wine "$win_game" --scale 1 --watch last >"$work/game.out" 2>"$work/game.err" </dev/null &
game=$!
pids+=("$game")
until_ok 20 sh -c "xdotool search --onlyvisible --pid $game >/dev/null" ||
  fail "no viewer window appeared: $(cat "$work/game.err")"
window=$(xdotool search --onlyvisible --pid "$game" | head -1)
until_ok 10 sh -c "xdotool getwindowname $window | grep -q '^ringhunt: tick [0-9]*  '" ||
  fail "the viewer's title: $(xdotool getwindowname "$window")"
xdotool windowfocus --sync "$window"
xdotool key space
until_ok 10 sh -c "xdotool getwindowname $window | grep -q 'paused'" ||
  fail "the viewer did not pause: $(xdotool getwindowname "$window")"
xdotool key Escape
for ((i = 0; i < 100; i++)); do kill -0 "$game" 2>/dev/null || break; sleep 0.1; done
kill -0 "$game" 2>/dev/null && fail "the viewer is still running after Esc"
wait "$game" || fail "the viewer: status $?: $(cat "$work/game.err")"

step "closing the window ends it as Esc, with status 0"
start_game
# taskkill without /f asks the window to close, as its close button does.
wine taskkill /im ringhunt.exe >"$work/taskkill.out" 2>&1
for ((i = 0; i < 100; i++)); do kill -0 "$game" 2>/dev/null || break; sleep 0.1; done
kill -0 "$game" 2>/dev/null && fail "the closed window's game is still running"
wait "$game"
status=$?
[ "$status" -eq 0 ] || fail "closing the window: status $status: $(cat "$work/game.err")"
[ -s "$work/game.err" ] && fail "closing the window: standard error: $(cat "$work/game.err")"

echo "PASS"
