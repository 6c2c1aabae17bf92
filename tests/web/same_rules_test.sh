#!/usr/bin/env bash
# The rules built by emscripten against the rules built natively (same_rules.js): the node
# build of ringhunt-replay in WEB_BUILD against NATIVE_BUILD's ringhunt-replay. Skipped
# (status 77) when Node.js is missing.
#   same_rules_test.sh WEB_BUILD NATIVE_BUILD [COUNT]
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
web=$1
native=$2
count=${3:-300}
if ! command -v node >/dev/null; then
  echo "SKIPPED: the node build's test needs nodejs (Debian: apt-get install nodejs)"
  exit 77
fi
for program in "$web/node/ringhunt-replay.js" "$native/ringhunt-replay"; do
  [ -f "$program" ] || { echo "FAIL: no $program"; exit 1; }
done
exec node "$here/same_rules.js" "$web/node/ringhunt-replay.js" "$native/ringhunt-replay" \
  "$here/../data" "$count"
