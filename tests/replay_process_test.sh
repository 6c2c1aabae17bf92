#!/usr/bin/env bash
# ringhunt-replay as a process in hostile surroundings: a file size limit, signals from
# outside, a reader on a pipe waiting for lines, a pipe closed early, a memory limit.
#   replay_process_test.sh RINGHUNT_REPLAY SANITIZERS
set -uo pipefail
replay=$(readlink -f "$1")
sanitized=${2:-}
# shellcheck source=tests/test_lib.sh
source "$(dirname "$0")/test_lib.sh"
one_line() { [ "$(wc -l <"$1")" -eq 1 ] || note_failure "$2: standard error was: $(cat "$1")"; }
cd "$work" || exit 1
# Without a key the prompt after the first game waits to the tick limit, writing nothing.
idle_script=$work/idle.txt
echo "# no keys" >"$idle_script"
far=900000000000

# A file size limit: the failure is reported like any other, and the cut-off trace removed;
# a picture that does not fit leaves the old file as it was, in one line of our own.
(
  ulimit -f 4
  "$replay" --trace big.txt "$idle_script" 2>err
  echo $? >status
)
[ "$(cat status)" -eq 1 ] || note_failure "size limit on the trace: status $(cat status)"
grep -q "^ringhunt-replay: cannot write trace 'big.txt': File too large$" err || note_failure "trace: $(cat err)"
one_line err "size limit on the trace"
[ -e big.txt ] && note_failure "the cut-off trace was left behind"
echo old >old.png
(
  ulimit -f 1
  "$replay" --max-ticks 5 --trace /dev/null --screen old.png "$idle_script" 2>err
  echo $? >status
)
[ "$(cat status)" -eq 1 ] || note_failure "size limit on the screen: status $(cat status)"
one_line err "size limit on the screen"
[ "$(cat old.png)" = old ] || note_failure "the old picture was overwritten"
[ "$(ls -A | grep -c tmp)" -eq 0 ] || note_failure "a temporary was left: $(ls -A)"

# SIGINT and SIGTERM: the trace so far is whole, and the status is the signal's.
for signal in INT TERM; do
  # A background job ignores SIGINT unless told otherwise, and the tool respects that.
  env --default-signal=INT "$replay" --max-ticks "$far" --trace "trace.$signal" "$idle_script" \
    2>err &
  pid=$!
  pids+=("$pid")
  sleep 0.5 # the first game is over within milliseconds; its lines wait in the file's buffer
  kill -s "$signal" "$pid"
  wait "$pid"
  status=$?
  want=$((128 + $(kill -l "$signal")))
  [ "$status" -eq "$want" ] || note_failure "SIG$signal: status $status, expected $want"
  [ "$(wc -l <"trace.$signal")" -eq 147 ] || note_failure "SIG$signal: $(wc -l <"trace.$signal") lines"
  [ "$(tail -c 1 "trace.$signal" | od -An -c | tr -d ' ')" = '\n' ] || note_failure "SIG$signal: cut line"
  [ -s err ] && note_failure "SIG$signal: standard error: $(cat err)"
done

# A reader on a pipe gets each line as it is made, long before the run ends.
mkfifo lines
"$replay" --max-ticks "$far" "$idle_script" >lines 2>err &
pid=$!
pids+=("$pid")
if read -r -t 10 first <lines; then
  [[ "$first" == "frame 1 910 "* ]] || note_failure "pipe: first line '$first'"
else
  note_failure "pipe: no line within 10 s"
fi
kill -s TERM "$pid"
wait "$pid" 2>/dev/null

# A pipe closed by its reader: a failed write like any other, not a death by SIGPIPE. The
# first game's lines may all fit in the pipe; the closing line comes after the reader left.
"$replay" --max-ticks 2000000 "$idle_script" 2>err | head -c 1 >/dev/null
status=${PIPESTATUS[0]}
[ "$status" -eq 1 ] || note_failure "closed pipe: status $status"
grep -q "^ringhunt-replay: cannot write trace to standard output: Broken pipe$" err ||
  note_failure "closed pipe: $(cat err)"

# Standard output closed: no output takes its number, so the GIF asked for on standard output
# fails there and never lands in the trace.
"$replay" --max-ticks 3000 --trace closed.trace --gif - "$idle_script" >&- 2>err
status=$?
[ "$status" -eq 1 ] || fail "closed standard output: status $status"
[ -e closed.trace ] && ! grep -aqv "^frame " closed.trace ||
  fail "closed standard output: trace $(head -c 80 closed.trace | od -c | head -2)"
grep -q "^ringhunt-replay: cannot write gif to standard output: Bad file descriptor$" err ||
  fail "closed standard output: $(cat err)"

# Standard input and output reached by another name are the same files as "-": an output on
# /dev/stdin when the script comes from there, or two outputs on the file standard output
# writes to, are refused before the script is touched.
cp "$idle_script" kept.txt
for output in --trace --gif --screen; do
  "$replay" "$output" /dev/stdin - <kept.txt >/dev/null 2>err
  status=$?
  [ "$status" -eq 2 ] || fail "$output /dev/stdin: status $status"
  cmp -s kept.txt "$idle_script" || fail "$output /dev/stdin: the script was overwritten"
  grep -q "^ringhunt-replay: $output names the input on standard input " err ||
    fail "$output /dev/stdin: $(cat err)"
done
"$replay" --max-ticks 5 --screen /dev/stdout "$idle_script" >both.out 2>err
status=$?
[ "$status" -eq 2 ] || fail "--screen /dev/stdout beside the trace: status $status"
grep -q "^ringhunt-replay: --trace and --screen name one file, '/dev/stdout' " err ||
  fail "--screen /dev/stdout: $(cat err)"
"$replay" --max-ticks 5 --trace /dev/stdout "$idle_script" >alone.out 2>err ||
  fail "--trace /dev/stdout alone: $(cat err)"
[ "$(tail -n 1 alone.out)" = "limit 5" ] || fail "--trace /dev/stdout: $(tail -n 1 alone.out)"

# A device is written side by side with anything: two outputs on /dev/null, or /dev/null
# reached through /dev/stdout beside its own name.
"$replay" --max-ticks 5 --trace /dev/null --screen /dev/null --gif /dev/null "$idle_script" \
  2>err || fail "three outputs on /dev/null: $(cat err)"
"$replay" --max-ticks 5 --trace /dev/stdout --gif /dev/null "$idle_script" >/dev/null 2>err ||
  fail "/dev/stdout and /dev/null, both the null device: $(cat err)"

# A file the user may not write is not replaced by any output, though a picture's rename
# needs only the folder. Root may write anything, so as root the tool runs as nobody.
as_user=()
[ "$(id -u)" -eq 0 ] && as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups)
chmod 755 "$work"
mkdir protected && chmod 777 protected
cp "$replay" protected/replay && cp "$idle_script" protected/idle.txt
for output in --trace --screen --gif; do
  rm -f protected/ro && echo old >protected/ro && chmod 444 protected/ro
  (
    cd protected && "${as_user[@]}" ./replay --max-ticks 5 "$output" ro idle.txt >/dev/null 2>err
    echo $? >status
  )
  [ "$(cat protected/status)" -eq 1 ] || note_failure "$output on a read-only file: status $(cat protected/status)"
  [ "$(cat protected/ro)" = old ] || note_failure "$output replaced a read-only file"
  grep -qx "ringhunt-replay: cannot write ${output#--} 'ro': Permission denied" protected/err ||
    note_failure "$output on a read-only file: $(cat protected/err)"
  one_line protected/err "$output on a read-only file"
done

# Outputs named by the links of /dev/fd: a pipe behind /dev/stdout, a process substitution.
"$replay" --max-ticks 5 --trace /dev/null --screen /dev/stdout "$idle_script" 2>err | cat >piped.png
[ "$(head -c 4 piped.png | od -An -c | tr -d ' ')" = "211PNG" ] ||
  fail "--screen /dev/stdout on a pipe: $(cat err)"
"$replay" --max-ticks 5 --trace >(cat >substituted.trace) "$idle_script" 2>err ||
  fail "--trace on a process substitution: $(cat err)"
wait $!
[ "$(tail -n 1 substituted.trace)" = "limit 5" ] || fail "process substitution: $(cat err)"

# Memory limits (the sanitizers reserve far more address space than any limit here).
if [ -z "$sanitized" ]; then
  (
    ulimit -v 2000000
    timeout 20 "$replay" /dev/zero 2>err
    echo $? >status
  )
  [ "$(cat status)" -eq 2 ] || note_failure "/dev/zero: status $(cat status)"
  grep -q "^ringhunt-replay: /dev/zero:1: a line longer than 65536 bytes$" err ||
    note_failure "/dev/zero: $(cat err)"
  (
    ulimit -v 40000
    "$replay" --max-ticks 1 "$idle_script" >/dev/null 2>err || note_failure "a small run under the limit"
    awk 'BEGIN { for (i = 0; i < 5000000; i++) print int(i / 5), "mod" }' |
      "$replay" --max-ticks 1 - 2>err
    echo $? >status
  )
  [ "$(cat status)" -eq 1 ] || note_failure "memory exhausted: status $(cat status)"
  grep -q "^ringhunt-replay: out of memory reading the script$" err || note_failure "memory: $(cat err)"
fi

finish "replay in hostile surroundings"
