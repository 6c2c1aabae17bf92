#!/usr/bin/env bash
# Runs ringhunt_window_pad_test on an Xvfb display of its own; skipped (status 77) without Xvfb.
#   pad_test.sh PAD_TEST
set -uo pipefail
pad_test=$1

# shellcheck source=tests/window/x_test_lib.sh
source "$(dirname "$0")/x_test_lib.sh"
skip_without "the pad test" Xvfb:xvfb

# shellcheck source=tests/window/x_session.sh
source "$(dirname "$0")/x_session.sh"
start_xvfb 800x600
timeout 60 "$pad_test"
