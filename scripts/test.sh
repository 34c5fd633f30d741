#!/usr/bin/env bash
# Installs what is missing, builds the release and the sanitizer configurations (warnings are errors) and runs
# every test in the release and the address/undefined sanitizer builds, and the cutting engine's tests under the
# thread sanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/format.sh --check
export MORVEX_WERROR=ON
bash scripts/build.sh release
(cd build/release && ctest --output-on-failure -j "$(nproc)")
bash scripts/build.sh asan
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0"
(cd build/asan && ctest --output-on-failure -j "$(nproc)")
bash scripts/build.sh tsan unit_workpiece
(cd build/tsan && TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 ./tests/unit_workpiece --gtest_brief=1)
