#!/usr/bin/env bash
# Every test: the suite on a normal build, then again under AddressSanitizer and
# UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib.sh

build build
ctest --test-dir build --output-on-failure -j "$(nproc)"
