#!/usr/bin/env bash
# Workpiece edits from the command line with no display: rotation, mirrors, moves, paint and pen removal of
# a small asymmetric grid, and the press load of a block, each written as DMF and read back.
# Arguments: <morvex> <build dir> <source dir> <shared data dir>
source "$(dirname "$0")/batch_env.bash"
printf '[DMFdata]\nSAVE_LEVEL=2\n' > level2.ini

# A block X 0..9, Y 0..3 (10 x 4 points at pitch 1), top 0, bottom -10, with a plunge of a 6 mm flat tool
# 1 deep at its corner (9, 0): points near that corner stand at -1, the rest at 0.
timeout 60 "$morvex" '-P(1,0.3)' '/D(9,3,0,0,0,-10)' -O w.dmf || fail "stock: exit $?"
printf 'G90G00X9.Y0.Z5.\nG01Z-1.F100\nG00Z5.\nM30\n' > corner.nc
timeout 60 "$morvex" -X6 -I level2.ini '-P(1,0.3)' -D w.dmf corner.nc -O cut.dmf || fail "cut: exit $?"
"$dump" cut.dmf | awk 'NR > 1 && $1 == 9 && $2 == 0 && $3 == -1 { c++ } NR > 1 && $1 == 0 && $2 == 3 && $3 == 0 { c++ }
  END { exit c != 2 }' || fail "the corner cut is not where it should be"

# Case table: name | options | "nx ny x0 y0 z0" | points "x,y,z" that must hold that height.
cases=(
  "rotate+90|-XR1|4 10 -3 0 -10|0,9,-1 -3,0,0 0,6,-1 -3,9,-1"
  "rotate180|-XR2|10 4 -9 -3 -10|-9,0,-1 0,-3,0 -6,0,-1 -9,-3,-1"
  "rotate-90|-XR3|4 10 0 -9 -10|0,-9,-1 3,0,0 3,-9,-1 0,0,0"
  "mirrorX|-XR4|10 4 -9 0 -10|-9,0,-1 0,0,0 -6,0,-1 -9,3,-1"
  "mirrorY|-XR5|10 4 0 -3 -10|9,0,-1 6,-3,0 9,-3,-1 0,0,0"
  "shift|-XMS(5,-2,1)|10 4 5 -2 -9|14,-2,0 5,1,1 11,-2,0"
  "position|-XMO(100,200,0)|10 4 100 200 0|100,200,10 109,200,9 109,203,9"
)
for c in "${cases[@]}"; do
  IFS='|' read -r name option grid points <<< "$c"
  rm -f out.dmf
  timeout 60 "$morvex" -D cut.dmf "$option" -O out.dmf || fail "$name: exit $?"
  [ -s out.dmf ] || fail "$name: out.dmf not written"
  "$dump" out.dmf > out.txt || fail "$name: out.dmf cannot be read"
  read -r nx ny x0 y0 z0 <<< "$grid"
  head -1 out.txt | awk -v nx="$nx" -v ny="$ny" -v x0="$x0" -v y0="$y0" -v z0="$z0" \
    '{ exit !($2 == nx && $4 == ny && $8 == x0 && $9 == y0 && $10 == z0) }' ||
    fail "$name: grid $(head -1 out.txt), expected $grid"
  for p in $points; do
    IFS=',' read -r x y z <<< "$p"
    awk -v x="$x" -v y="$y" -v z="$z" 'NR > 1 && $1 == x && $2 == y { found = 1; ok = ($3 == z) }
      END { exit !(found && ok) }' out.txt || fail "$name: point ($x, $y) is not at $z"
  done
done

# The X mirror of a block from X 0 to 50 starts at X -50.
timeout 60 "$morvex" '-P(1,0.3)' '/D(50,3,0,0,0,-10)' -O wide.dmf || fail "wide stock: exit $?"
timeout 60 "$morvex" -D wide.dmf -XR4 -O out.dmf || fail "wide mirror: exit $?"
"$dump" out.dmf | head -1 | awk '{ exit !($2 == 51 && $8 == -50) }' || fail "wide mirror: $("$dump" out.dmf | head -1)"

# Paint all marks every point; removing the paint clears it again; heights stay.
timeout 60 "$morvex" -I level2.ini -D cut.dmf -XPP -O painted.dmf || fail "paint: exit $?"
"$dump" -a painted.dmf | awk 'NR > 1 { n++; if ($4 % 2 != 1) bad++ } END { exit !(n == 40 && bad == 0) }' ||
  fail "paint: not every point painted"
timeout 60 "$morvex" -I level2.ini -D painted.dmf -XPC -O unpainted.dmf || fail "paint removal: exit $?"
"$dump" -a unpainted.dmf | awk 'NR > 1 { n++; if ($4 % 2 != 0) bad++ } END { exit !(n == 40 && bad == 0) }' ||
  fail "paint removal: paint left"
cmp <("$dump" cut.dmf) <("$dump" unpainted.dmf) > /dev/null || fail "paint changed the heights"

# The cut points carry the tool's pen; removing all pens clears the pen bits and keeps paint and the rest.
"$dump" -a painted.dmf | awk 'NR > 1 && int($4 / 2) % 8 != 0 { p++ } END { exit !(p > 0) }' ||
  fail "the cut left no pen to remove"
timeout 60 "$morvex" -I level2.ini -D painted.dmf -XPAc -O nopen.dmf || fail "pen removal: exit $?"
paste <("$dump" -a painted.dmf) <("$dump" -a nopen.dmf) |
  awk 'NR > 1 { if ($8 != $4 - (int($4 / 2) % 8) * 2) bad++ } END { exit bad > 0 }' || fail "pen removal: attributes"
pen=$("$dump" -a painted.dmf | awk 'NR > 1 && int($4 / 2) % 8 != 0 { print int($4 / 2) % 8; exit }')
timeout 60 "$morvex" -I level2.ini -D painted.dmf "-XP${pen}c" -O onepen.dmf || fail "pen $pen removal: exit $?"
"$dump" -a onepen.dmf | awk -v p="$pen" 'NR > 1 && int($4 / 2) % 8 == p { bad++ } END { exit bad > 0 }' ||
  fail "pen $pen left after its removal"

# The press load of a block with top 30 and bottom 0: turned upside down 10 above its bottom, every height 10.
timeout 60 "$morvex" '-P(1,0.3)' '/D(9,3,30,0,0,0)' -O block.dmf || fail "block: exit $?"
timeout 60 "$morvex" -DPX block.dmf -O pressed.dmf || fail "press: exit $?"
"$dump" pressed.dmf | awk 'NR > 1 { n++; if ($3 != 10) bad++ } END { exit !(n == 40 && bad == 0) }' ||
  fail "press: heights $("$dump" pressed.dmf | sed -n 2p)"
exit 0
