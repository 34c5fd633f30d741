#!/usr/bin/env bash
# The fast run from the command line (/X6f): a slot cut by whole moves, and the finishing program cameo.nc
# cut with a ball of R 1 into a window of its stock, checked against the exact envelope of the ball swept
# along the program by the envelope checker.
# Arguments: <morvex> <build dir> <source dir> <shared data dir>
source "$(dirname "$0")/batch_env.bash"
shared=$4

# A D6 flat along (0,5)-(10,5) at Z -1: every point within 3 mm of the segment at -1, every other at 0, the
# same heights as the normal run's.
"$morvex" '/D(20,15,0,-10,-5,-10)' -O stock.dmf || fail "stock: exit $?"
printf 'G90G00X0.Y5.Z5.\nG01Z-1.F100\nX10.\nG00Z5.\nM30\n' > line.nc
for mode in -X6f -X6; do
  timeout 60 "$morvex" $mode '-P(0.5,0.3)' -D stock.dmf line.nc -O "out$mode.dmf" || fail "$mode: exit $?"
  "$dump" "out$mode.dmf" > "out$mode.txt" || fail "out$mode.dmf cannot be read"
done
awk 'NR > 1 {
       x = $1; y = $2; z = $3; cx = x < 0 ? 0 : (x > 10 ? 10 : x);
       d = sqrt((x - cx) ^ 2 + (y - 5) ^ 2);
       if (d < 3 - 1e-6 && z != -1) bad++;
       if (d > 3 + 1e-6 && z != 0) bad++ }
     END { if (bad > 0) { print "wrong", bad; exit 1 } }' out-X6f.txt || fail "fast slot surface"
cmp -s out-X6f.txt out-X6.txt || fail "the fast and the normal run cut the slot apart"
[ "$(grep -c . morvex.log)" -eq 2 ] || fail "log: $(cat morvex.log)"

# The program's own folder holds its settings: a copy of the program beside a tool file with the R1 ball.
mkdir cam && cd cam || exit 1
cp "$morvex" morvex
cp "$build"/zidid.ctl "$build"/vozev.mtl "$build"/*.atl .
sed 's/^TOOL_TABLE=.*/TOOL_TABLE=cameo.ttl/' "$build"/morvex.ini > morvex.ini
printf 'MAGAZINE 1 BALL 2,10 "R1 ball"\nLENGTH 20\nPEN 1\n' > cameo.ttl
: > morvex.mes

# Words written without blanks ("G0X1.") are read by the envelope checker as the program means them.
printf 'T1M6\nG0X1.Y1.Z5.\nG1Z-1.F100\nG1X4.Y2.\nG0Z5.\nM30\n' > packed.nc
timeout 60 ./morvex -X6f '-P(0.1,0.1)' '/D(6,4,0,0,0,-3)' "$PWD/packed.nc" -O packed.dmf || fail "packed: exit $?"
out=$("$build/tools/envelope_check" packed.dmf packed.nc 1) || fail "packed envelope: $out"

nc="$shared/nc/cameo.nc"
[ -f "$nc" ] || { echo "SKIP: $nc not found (../shared/data is not beside the checkout)"; exit 77; }
timeout 120 ./morvex -X6f '-P(0.1,0.1)' '/D(20,25,0,-25,-20,-7)' "$nc" -O cameo.dmf || fail "cameo: exit $?"
out=$("$build/tools/envelope_check" cameo.dmf "$nc" 1) || fail "cameo envelope: $out"
echo "$out"
