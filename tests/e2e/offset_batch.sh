#!/usr/bin/env bash
# Workpiece offsets from the command line with no display: a Z shift of a stock block written as ASCII STL
# and as DMF, and a normal offset of a cut workpiece.
# Arguments: <morvex> <build dir> <source dir> <shared data dir>
set -u
morvex=$1
build=$2
dump="$build/tools/dmfdump"
unset DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
: > morvex.mes
fail() { echo "FAIL: $*"; exit 1; }

# A stock block X -10..20, Y -5..15, Z -10..0 at pitch 1.
"$morvex" '/D(20,15,0,-10,-5,-10)' -O w.dmf || fail "stock: exit $?"
[ -s w.dmf ] || fail "w.dmf not written"

# Along Z by 2, saved as ASCII STL: the top facets lie at Z 2, nothing rises above it, the bottom stays.
timeout 60 "$morvex" -D w.dmf -XOZ 2 -O o.stl; status=$?
[ $status -eq 0 ] || fail "offset to STL: exit $status"
[ -s o.stl ] || fail "o.stl not written"
head -1 o.stl | grep -qx "solid" || fail "not an ASCII STL: $(head -c 80 o.stl | od -c | head -2)"
tail -1 o.stl | grep -qx "endsolid" || fail "ASCII STL not closed"
awk '/facet normal/ { up = ($5 + 0 > 0.99); n = 0 }
     /vertex/ { z = $4 + 0; if (z > top || top == "") top = z; if (z < low || low == "") low = z;
                if (up && (z < 2 - 1e-4 || z > 2 + 1e-4)) bad++; if (up) ups++ }
     END { if (ups < 3 || bad > 0 || top < 2 - 1e-4 || top > 2 + 1e-4 || low > -10 + 1e-4 || low < -10 - 1e-4) {
             print "up vertices", ups, "off level", bad, "top", top, "low", low; exit 1 } }' o.stl ||
  fail "STL heights"

# The same shift saved as DMF: every height is 2.
timeout 60 "$morvex" -D w.dmf -XOZ 2 -O o.dmf || fail "offset to DMF: exit $?"
"$dump" o.dmf > o.txt || fail "o.dmf cannot be read"
awk 'NR > 1 { n++; if ($3 != 2) bad++ } END { if (n != 31 * 21 || bad > 0) { print n, bad; exit 1 } }' o.txt ||
  fail "DMF heights after the Z shift"

# A normal offset of 2 of a slot 1 deep cut with a flat 6 mm tool: the floor rises to 2, the slot's middle
# to 1, and across the slot's wall the heights climb without a step from 1 to 2 (the rounded edge).
printf 'G90G00X0.Y5.Z5.\nG01Z-1.F100\nX10.\nG00Z5.\nM30\n' > line.nc
timeout 60 "$morvex" -X6 '-P(1,0.3)' -D w.dmf line.nc -O cut.dmf || fail "cut: exit $?"
timeout 60 "$morvex" -D cut.dmf -XON 2 -O n.dmf || fail "normal offset: exit $?"
"$dump" n.dmf > n.txt || fail "n.dmf cannot be read"
awk 'NR > 1 && $1 == 5 && $2 >= 5 { z[$2 + 0] = $3 + 0 }
     NR > 1 && $1 == -8 && $2 == 14 && $3 != 2 { bad = bad " floor " $3 }
     END {
       if (z[5] != 1) bad = bad " middle " z[5];
       if (z[15] != 2) bad = bad " far " z[15];
       for (y = 6; y <= 15; y++) {
         if (z[y] < z[y - 1]) bad = bad " falls at " y;
         if (z[y] > 1.01 && z[y] < 1.99) between++;
       }
       if (between < 1) bad = bad " no rounded edge";
       if (bad != "") { print bad; exit 1 } }' n.txt || fail "normal offset heights"
exit 0
