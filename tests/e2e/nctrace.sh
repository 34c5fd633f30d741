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
# An alarm raised while radius compensation holds the previous element back names the line that raised it:
# an arc whose radii differ, an offset arc that reverses, a double decimal point.
printf 'PRODUCT=FANUC\nDECIMAL POINT=NORMAL\nR-TOLERANCE=0.01\nCODE CHECK=YES\nCHECK REVERSE ARC=YES\n' > comp.ctl
printf 'MEMORY D01= 5.0,0.0\n' >> comp.ctl
while IFS='|' read -r bad expected; do
  printf 'G90 G00 X-10. Y-10. Z0\nG41 D1 G01 X0 Y0 F100.\nY50.\n%b\nX0\nG40 X-10. Y-10.\nM30\n' "$bad" > comp.nc
  "$build/tools/nctrace" --ctl comp.ctl comp.nc > comp.trace
  status=$?
  last=$(tail -n 1 comp.trace)
  [ $status -eq 3 ] && [ "$last" = "$expected" ] ||
    { echo "nctrace: '$bad' under G41 gave exit $status and '$last', expected '$expected'"; exit 1; }
done <<'END'
G02 X50. Y0 I0 J-40.|ALARM line=4 alarm=1
G01 X2. Y50.\nG03 X0 Y52. I-2. J0|ALARM line=5 alarm=6
Y0.0.5|ALARM line=4 alarm=5 column=5
END
# A missing program is reported with its own status.
"$build/tools/nctrace" missing.nc 2> err.txt
[ $? -eq 1 ] && grep -q 'cannot open missing.nc' err.txt || { echo "nctrace: missing program not reported"; exit 1; }
echo "nctrace: ok"
