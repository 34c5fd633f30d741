#!/usr/bin/env bash
# The interpreter's trace of a small program (arcs, a peck-drilling cycle, a subprogram file, a missing one,
# a rotation) with its own controller file, compared line by line with tests/e2e/nctrace/expected.trace.
# MORVEX_E2E_REGENERATE=1 rewrites the expected file instead (review the difference before committing it).
# Arguments: <morvex> <build dir> <source dir> <shared data dir>
set -u
build=$(cd "$2" && pwd)
source=$(cd "$3" && pwd)
case_dir="$source/tests/e2e/nctrace"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$case_dir/prog.nc" "$case_dir/SUB.NC" "$case_dir/trace.ctl" "$work"/
cd "$work" || exit 1
"$build/tools/nctrace" --ctl trace.ctl --start 0,0,50 prog.nc > out.trace
status=$?
[ $status -eq 0 ] || { echo "nctrace: exit $status"; cat out.trace; exit 1; }
if [ "${MORVEX_E2E_REGENERATE:-0}" = 1 ]; then
  cp out.trace "$case_dir/expected.trace"
  echo "nctrace: expected.trace regenerated"
  exit 0
fi
diff -u "$case_dir/expected.trace" out.trace || { echo "nctrace: trace differs"; exit 1; }
# A missing program is reported with its own status.
"$build/tools/nctrace" missing.nc 2> err.txt
[ $? -eq 1 ] && grep -q 'cannot open missing.nc' err.txt || { echo "nctrace: missing program not reported"; exit 1; }
echo "nctrace: ok"
