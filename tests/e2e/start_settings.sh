#!/usr/bin/env bash
# Settings and command-line values that a batch run starts from: the start point (/S) and "CONTROL POINT"
# decide where the tool begins, /DX loads the workpiece turned, "VALUE TYPE" "INT" writes integer heights.
# Arguments: <morvex> <build dir> <source dir> <shared data dir>
source "$(dirname "$0")/batch_env.bash"

# Stock X -10..20, Y -5..15, Z -10..0 at pitch 1.
"$morvex" '/D(20,15,0,-10,-5,-10)' -O stock.dmf || fail "stock: exit $?"

# The cells of out.dmf that are not at 0 must be exactly those within 3 mm of (0,y)-(10,y), at -1.
groove_at() {
  "$dump" "$1" | awk -v gy="$2" 'NR > 1 {
       x = $1; y = $2; z = $3; cx = x < 0 ? 0 : (x > 10 ? 10 : x);
       d = sqrt((x - cx) ^ 2 + (y - gy) ^ 2);
       if (d < 3 - 1e-6 && z != -1) bad++;
       if (d > 3 + 1e-6 && z != 0) bad++ }
     END { exit bad > 0 }'
}

# An incremental plunge of 6 mm from the start point, then a move along X.
printf 'G91G01Z-6.F100\nG90X10.\nM30\n' > plunge6.nc
timeout 60 "$morvex" -X6 '-S(0,5,5)' -D stock.dmf plunge6.nc -O start.dmf || fail "start point run: exit $?"
groove_at start.dmf 5 || fail "the run did not start at the /S point"

# "CONTROL POINT" with "NEW CONTROL POINTD" "CURRENT": the load keeps X and Y and raises Z to the top.
printf '[Define]\nCONTROL POINT=(0,5,-1)\nNEW CONTROL POINTD=CURRENT\n[DMFdata]\nVALUE TYPE=INT\n' > cp.ini
printf 'G90G01Z-1.F100\nX10.\nM30\n' > plunge.nc
timeout 60 "$morvex" -X6 -I cp.ini -D stock.dmf plunge.nc -O current.dmf || fail "current run: exit $?"
groove_at current.dmf 5 || fail "the run did not start at the configured control point"
# Integer heights: the quantum in the header (offset 140) is not 0, the stock's is.
quantum() { od -An -tf8 -j140 -N8 "$1" | tr -d ' '; }
[ "$(quantum current.dmf)" != "0" ] || fail "VALUE TYPE=INT wrote real heights"
[ "$(quantum stock.dmf)" = "0" ] || fail "the stock has integer heights: $(quantum stock.dmf)"

# Turned 90 degrees about X through Y 0, Z 0: Y -5..15 becomes Z -5..15 and Z -10..0 becomes Y 0..10.
timeout 60 "$morvex" '-DX(0,0,90)' stock.dmf -O turned.dmf || fail "turned load: exit $?"
"$dump" turned.dmf > turned.txt || fail "turned.dmf cannot be read"
read -r _ nx _ ny _ _ _ _ y0 z0 < turned.txt
[ "$nx" -eq 31 ] && [ "$ny" -eq 11 ] || fail "turned grid $nx x $ny"
awk -v y0="$y0" -v z0="$z0" 'NR > 1 && $3 != 15 { bad++ }
     END { if (bad > 0 || y0 + 0 != 0 || z0 + 0 != -5) { print "wrong", bad, y0, z0; exit 1 } }' turned.txt ||
  fail "turned surface"
echo "start_settings: all passed"
