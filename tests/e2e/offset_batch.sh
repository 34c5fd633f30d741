#!/usr/bin/env bash
# Workpiece offsets from the command line with no display: a Z shift of a stock block written as ASCII STL
# and as DMF, a normal offset of a cut workpiece, every form of the option on painted parts, the exact rise of
# a small and of a ball offset, and an offset out of range that writes nothing.
# Arguments: <morvex> <build dir> <source dir> <shared data dir>
source "$(dirname "$0")/batch_env.bash"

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

# Painted parts (save level 2 keeps the paint): a slot 1 deep along Y 5 (Y 2..8) and one 0.005 deep along
# Y 12 (Y 9..15), both from X -3 to 13. "slot" has the deep slot's floor painted; "rim" everything else.
printf '[DMFdata]\nSAVE_LEVEL=2\n' > level2.ini
printf 'G90G00X0.Y5.Z5.\nG01Z-1.F100\nX10.\nG00Z5.\nY12.X0.\nG01Z-0.005\nX10.\nG00Z5.\nM30\n' > slots.nc
timeout 60 "$morvex" -X6 -I level2.ini '-P(1,0.3)' -D w.dmf slots.nc -O slots.dmf || fail "slots: exit $?"
timeout 60 "$morvex" -I level2.ini -D slots.dmf -K w.dmf -XD-0.01P -O slot.dmf || fail "slot paint: exit $?"
"$morvex" '/D(20,15,-0.5,-10,-5,-10)' -O low.dmf || fail "low block: exit $?"
timeout 60 "$morvex" -I level2.ini -D slots.dmf -XPP -O all.dmf || fail "paint all: exit $?"
timeout 60 "$morvex" -I level2.ini -D all.dmf -K low.dmf -XD+0.01P -O rim.dmf || fail "rim paint: exit $?"

# Case table: option | input | heights at X 5 for Y 1, 2, 3, 5, 8, 12 afterwards.
r3=1.732051  # 2 * sqrt(3/4), the ball's rise one pitch away
cases=(
  "-XOZ 0.4|slot|0.4 -0.6 -0.6 -0.6 -0.6 0.395"
  "-XOZ2 0.4|slot|0 -0.6 -0.6 -0.6 -0.6 -0.005"
  "-XON 0.4|slot|0.4 -0.6 -0.6 -0.6 -0.6 0.395"
  "-XON2 0.4|slot|0 -0.6 -0.6 -0.6 -0.6 -0.005"
  "-XON3 0.4|slot|0 -0.6 -0.6 -0.6 -0.6 -0.005"
  "-XON2 2|rim|2 -1 -1 -1 -1 1.995"
  "-XON3 2|rim|2 $r3 0 -1 $(awk -v r="$r3" 'BEGIN { printf "%.6f", r - 0.005 }') 1.995"
  "-XOH 2|rim|0 0 0 -1 -0.005 -0.005"
  "-XOH2 2|rim|0 -1 -1 -1 -1 -0.005"
  "-XOH3 2|rim|0 0 0 -1 -0.005 -0.005"
  "-XOH 2|w|0 0 0 0 0 0"
)
for c in "${cases[@]}"; do
  IFS='|' read -r option input heights <<< "$c"
  rm -f out.dmf
  # shellcheck disable=SC2086
  timeout 60 "$morvex" -D "$input.dmf" $option -O out.dmf || fail "$option on $input: exit $?"
  got=$("$dump" out.dmf | awk 'NR > 1 && $1 == 5 { z[$2 + 0] = $3 + 0 }
    END { printf "%g %g %g %g %g %g", z[1], z[2], z[3], z[5], z[8], z[12] }')
  want=$(printf '%g ' $heights)
  [ "$got" = "${want% }" ] || fail "$option on $input: heights $got, expected ${want% }"
done

# A ball offset of 0.4 at pitch 1 raises a flat, painted (so not uniform) block by exactly 0.4.
timeout 60 "$morvex" -I level2.ini -D w.dmf -XPP -O flat.dmf || fail "painted block: exit $?"
timeout 60 "$morvex" -D flat.dmf -XON 0.4 -O flat4.dmf || fail "flat offset: exit $?"
"$dump" flat4.dmf | awk 'NR > 1 { n++; if ($3 != 0.4) bad++ } END { exit !(n == 31 * 21 && bad == 0) }' ||
  fail "the flat block did not rise by exactly 0.4"

# A spike of height 10 on a floor at 0 (a thin column merged at (4, 4)), ball offset +2: 12 at the spike,
# 10 + 2 * sqrt(3/4) at its four neighbours.
"$morvex" '/D(8,8,0,0,0,-10)' -O floor.dmf || fail "floor: exit $?"
{
  echo "solid spike"
  for f in "0 0 1|3.9 3.9 10|4.1 3.9 10|4.1 4.1 10" "0 0 1|3.9 3.9 10|4.1 4.1 10|3.9 4.1 10" \
           "0 -1 0|3.9 3.9 0|4.1 3.9 0|4.1 3.9 10" "0 -1 0|3.9 3.9 0|4.1 3.9 10|3.9 3.9 10" \
           "0 1 0|4.1 4.1 0|3.9 4.1 0|3.9 4.1 10" "0 1 0|4.1 4.1 0|3.9 4.1 10|4.1 4.1 10" \
           "-1 0 0|3.9 4.1 0|3.9 3.9 0|3.9 3.9 10" "-1 0 0|3.9 4.1 0|3.9 3.9 10|3.9 4.1 10" \
           "1 0 0|4.1 3.9 0|4.1 4.1 0|4.1 4.1 10" "1 0 0|4.1 3.9 0|4.1 4.1 10|4.1 3.9 10"; do
    IFS='|' read -r normal a b c <<< "$f"
    printf ' facet normal %s\n  outer loop\n   vertex %s\n   vertex %s\n   vertex %s\n  endloop\n endfacet\n' \
      "$normal" "$a" "$b" "$c"
  done
  echo "endsolid spike"
} > spike.stl
timeout 60 "$morvex" -D floor.dmf -XAH spike.stl -O spiked.dmf || fail "spike merge: exit $?"
"$dump" spiked.dmf | awk 'NR > 1 && $3 != 0 { n++; if (!($1 == 4 && $2 == 4 && $3 == 10)) bad++ }
  END { exit !(n == 1 && bad == 0) }' || fail "the spike is not one point of height 10"
timeout 60 "$morvex" -D spiked.dmf -XON 2 -O ball.dmf || fail "ball offset of the spike: exit $?"
"$dump" ball.dmf | awk 'NR > 1 { z[$1 + 0 "," $2 + 0] = $3 + 0 }
  END { if (z["4,4"] != 12) bad = bad " spike " z["4,4"]
        split("5,4 3,4 4,5 4,3", n, " ")
        for (k in n) if (z[n[k]] != 11.732051) bad = bad " " n[k] "=" z[n[k]]
        if (bad != "") { print bad; exit 1 } }' || fail "ball offset around the spike"

# An offset whose heights overflow writes nothing, logs why and ends with status 3.
rm -f morvex.log
timeout 60 "$morvex" -D w.dmf -XOZ 1e39 -O huge.dmf 2> /dev/null; status=$?
[ $status -eq 3 ] || fail "overflowing offset: exit $status"
[ ! -e huge.dmf ] || fail "overflowing offset: huge.dmf written"
grep -q 'huge.dmf.*out of range' morvex.log || fail "overflowing offset: log $(cat morvex.log 2>&1)"
exit 0
