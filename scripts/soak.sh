#!/usr/bin/env bash
# The long soak: whole programs under random key storms for 10 million virtual ticks (about
# 6.3 days of play), every frame checked. Arguments go to ringhunt-soak, e.g.
#   scripts/soak.sh --ticks 50000000 --seed 7
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build-soak -DRINGHUNT_WERROR=ON -DCMAKE_BUILD_TYPE=Release -DRINGHUNT_WINDOW=OFF \
  >/dev/null
cmake --build build-soak -j "$(nproc)" --target ringhunt-soak
args=("$@")
[ ${#args[@]} -gt 0 ] || args=(--ticks 10000000 --seed 1)
echo "ringhunt-soak ${args[*]}"
start=$(date +%s)
status=0
./build-soak/tests/robustness/ringhunt-soak "${args[@]}" || status=$?
echo "wall time $(($(date +%s) - start)) s"
exit "$status"
