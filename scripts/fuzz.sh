#!/usr/bin/env bash
# Builds the libFuzzer targets of the readers (the "fuzz" preset: clang, address and undefined sanitizers)
# and runs each for a bounded time on a corpus seeded from fuzz/seeds, examples/ and the tests' fixtures.
# Not part of the test command.
#   bash scripts/fuzz.sh [seconds per reader] [reader...]     (readers: dmf stl nc ttl ctl mtl settings)
# Prints the executions per reader; exits 1 when a reader crashed, leaked, ran out of memory or hung (the
# input that did it is kept under build/fuzz/artifacts/).
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
shift || true
readers=("$@")
[ ${#readers[@]} -gt 0 ] || readers=(dmf stl nc ttl ctl mtl settings)
command -v clang++ >/dev/null || { echo "fuzz.sh: clang++ is needed (apt-get install clang)" >&2; exit 2; }
[ -f build/fuzz/build.ninja ] || cmake --preset fuzz >/dev/null
cmake --build build/fuzz -j "$(nproc)" --target "${readers[@]/#/fuzz_}"

seeds_of() {
  case $1 in
    dmf) ls fuzz/seeds/dmf/* ;;
    stl) ls fuzz/seeds/stl/* ;;
    nc) ls examples/*.nc tests/e2e/nctrace/*.nc tests/e2e/nctrace/*.NC ;;
    ttl) ls examples/*.ttl examples/*.atl ;;
    ctl) ls examples/*.ctl tests/e2e/nctrace/*.ctl ;;
    mtl) ls examples/*.mtl ;;
    settings) ls examples/*.ini ;;
  esac
}

export ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0"
mkdir -p build/fuzz/artifacts
failed=0
summary=()
for r in "${readers[@]}"; do
  corpus=build/fuzz/corpus/$r
  mkdir -p "$corpus"
  cp $(seeds_of "$r") "$corpus"/
  log=build/fuzz/$r.log
  # A folder of its own for what a reader writes beside it (the check run's alarm file, for one).
  mkdir -p build/fuzz/work
  if (cd build/fuzz/work && "../fuzz/fuzz_$r" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
        -artifact_prefix="../artifacts/$r-" -print_final_stats=1 "../corpus/$r") > "$log" 2>&1; then
    result=ok
  else
    result=FAILED
    failed=1
  fi
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  summary+=("$(printf '%-9s %12s executions  %s' "$r" "${runs:-?}" "$result")")
done
printf '%s\n' "${summary[@]}"
[ $failed -eq 0 ] || echo "fuzz.sh: see build/fuzz/<reader>.log and build/fuzz/artifacts/" >&2
exit $failed
