#!/usr/bin/env bash
# The check run's summary through nctrace: a 100 mm rapid along X with the default rates (0.75027 s), then
# 100 mm along X at F6000 with ACCELERATION(X) 0.3 (1.02755 s) and a 1 mm move after a right-angle turn
# (0.03070 s); lengths, extents and the tool entry.
# Arguments: <morvex> <build dir> <source dir> <shared data dir>
set -u
build=$(cd "$2" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
printf 'G90 G00 X100.\nG01 X0. F6000\nY1.\nM30\n' > t.nc
"$build/tools/nctrace" --check t.nc > out.txt || { echo "nctrace --check: exit $?"; cat out.txt; exit 1; }
cat > expected.txt <<'END'
CHECK mode=data alarm=0 lines=4
EXTENTS path min=0.0000,0.0000,0.0000 max=100.0000,1.0000,0.0000
EXTENTS cut min=0.0000,0.0000,0.0000 max=0.0000,1.0000,0.0000
LENGTH rapid=100.0000 rapid_rate=100.0000 feed=101.0000 cutting=101.0000
TIME motion=1.05826 extra=0.75027 cutting=1.05826 noncutting=0.75027 total=1.80853
FEED max=6000.0000 max_cut=6000.0000 min=6000.0000 spindle_max=0.0000
TOOL pocket=0 time=1.80853 cutting_length=101.0000 total_length=201.0000
END
diff -u expected.txt out.txt || { echo "nctrace --check: summary differs"; exit 1; }
"$build/tools/nctrace" --minmax t.nc > minmax.txt || { echo "nctrace --minmax: exit $?"; exit 1; }
head -3 expected.txt | sed 's/mode=data/mode=minmax/' | diff -u - minmax.txt || { echo "nctrace --minmax differs"; exit 1; }
echo "nctrace_check: ok"
