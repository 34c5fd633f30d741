#!/usr/bin/env bash
# Configures and builds one configuration: build.sh release|asan|tsan [target...]
# (tsan: the thread-sanitizer build, of the given targets only). MORVEX_WERROR=ON turns warnings into errors
# (the test command sets it).
set -euo pipefail
cd "$(dirname "$0")/.."
kind=${1:-release}
shift || true
case "$kind" in
  release) dir=build/release; flags=(-DCMAKE_BUILD_TYPE=RelWithDebInfo) ;;
  asan) dir=build/asan; flags=(-DCMAKE_BUILD_TYPE=Debug -DMORVEX_SANITIZE=ON) ;;
  tsan) dir=build/tsan; flags=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DMORVEX_TSAN=ON) ;;
  *) echo "usage: build.sh release|asan|tsan [target...]" >&2; exit 2 ;;
esac
if [ ! -f "$dir/build.ninja" ]; then
  cmake -S . -B "$dir" -G Ninja "${flags[@]}" -DMORVEX_WERROR="${MORVEX_WERROR:-OFF}" >/dev/null
elif [ -n "${MORVEX_WERROR:-}" ]; then
  cmake "$dir" -DMORVEX_WERROR="$MORVEX_WERROR" >/dev/null
fi
targets=()
for t in "$@"; do targets+=(--target "$t"); done
cmake --build "$dir" -j "$(nproc)" "${targets[@]}"
