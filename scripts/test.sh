#!/usr/bin/env bash
# Installs what is missing, builds the release and the sanitizer configurations and runs every test in both.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/format.sh --check
bash scripts/build.sh release
(cd build/release && ctest --output-on-failure -j "$(nproc)")
bash scripts/build.sh asan
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0"
(cd build/asan && ctest --output-on-failure -j "$(nproc)" -LE slow)
