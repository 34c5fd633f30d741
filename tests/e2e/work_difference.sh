#!/usr/bin/env bash
# Difference painting from the command line with no display: a stock block compared with a cut part as its
# basic model (-K) marks exactly the cells that lie more than the margin above the model, with the paint bit
# or a pen; cells within the margin lose an earlier mark unless it is kept; an over-cut shows on the minus
# side; a model on the same grid compares height for height, one half a pitch off only inside its extent; a
# basic model that cannot be loaded writes no output, says why in the log and ends with status 2.
# Arguments: <morvex> <build dir> <source dir> <shared data dir>
source "$(dirname "$0")/batch_env.bash"
# Save level 2 keeps the attributes in the files.
printf '[DMFdata]\nSAVE_LEVEL=2\n' > morvex.ini

# The stock X -10..20, Y -5..15, Z -10..0 at pitch 1; the target has a slot 1 deep along Y 5 and one only
# 0.005 deep along Y 12 (both 6 mm wide, flat tool).
"$morvex" '/D(20,15,0,-10,-5,-10)' -O part.dmf || fail "stock: exit $?"
printf 'G90G00X0.Y5.Z5.\nG01Z-1.F100\nX10.\nG00Z5.\nY12.X0.\nG01Z-0.005\nX10.\nG00Z5.\nM30\n' > slots.nc
timeout 60 "$morvex" -X6 '-P(1,0.3)' -D part.dmf slots.nc -O target.dmf || fail "cut: exit $?"

# marks <result> <mask> <value>: every cell whose stock lies more than 0.01 above the target has
# (attribute & mask) == value, every other cell 0 under the mask; the heights are those of the stock.
marks() {
  "$dump" target.dmf > t.txt || fail "target.dmf cannot be read"
  "$dump" -a "$1" > r.txt || fail "$1 cannot be read"
  awk -v mask="$2" -v want="$3" '
    FNR == 1 { next }
    NR == FNR { t[FNR] = $3; next }
    {
      n++; a = mask == 1 ? $4 % 2 : (int($4 / 2) % 8) * 2
      differs = $3 - t[FNR] > 0.01
      if (differs) marked++
      if ($3 != 0) bad = bad " height " $1 "," $2 "=" $3
      if (differs && a != want) bad = bad " unmarked " $1 "," $2
      if (!differs && a != 0) bad = bad " marked " $1 "," $2
    }
    END { if (n != 31 * 21 || marked < 20 || bad != "") { print n, marked, substr(bad, 1, 300); exit 1 } }
  ' t.txt r.txt || fail "marks of $1"
}

timeout 60 "$morvex" -D part.dmf -K target.dmf -XD+0.01P -O marked.dmf || fail "paint: exit $?"
[ -s marked.dmf ] || fail "marked.dmf not written"
marks marked.dmf 1 1

timeout 60 "$morvex" -D part.dmf -K target.dmf -XD+0.01H3 -O pen.dmf || fail "pen: exit $?"
marks pen.dmf 14 6

# The over-cut side finds nothing: the stock lies nowhere below the target.
timeout 60 "$morvex" -D part.dmf -K target.dmf -XD-0.01P -O minus.dmf || fail "minus: exit $?"
"$dump" -a minus.dmf | awk 'NR > 1 && $4 != 0 { bad++ } END { exit bad > 0 }' || fail "minus marks"

# Earlier marks: a painted stock keeps the paint only where it differs, or everywhere with K.
timeout 60 "$morvex" -D part.dmf -XPP -O painted.dmf || fail "paint all: exit $?"
timeout 60 "$morvex" -D painted.dmf -K target.dmf -XD+0.01P -O repainted.dmf || fail "repaint: exit $?"
marks repainted.dmf 1 1
timeout 60 "$morvex" -D painted.dmf -K target.dmf -XD+0.01PK -O kept.dmf || fail "keep: exit $?"
"$dump" -a kept.dmf | awk 'NR > 1 && $4 % 2 != 1 { bad++ } END { exit bad > 0 }' || fail "K lost earlier marks"

# A slot cut 0.2 too deep is marked on the minus side, exactly where the floor lies 0.2 below the target.
printf 'G90G00X0.Y5.Z5.\nG01Z-1.2F100\nX10.\nG00Z5.\nM30\n' > deep.nc
timeout 60 "$morvex" -X6 '-P(1,0.3)' -D part.dmf deep.nc -O deep.dmf || fail "deep cut: exit $?"
timeout 60 "$morvex" -D deep.dmf -K target.dmf -XD-0.01P -O overcut.dmf || fail "over-cut: exit $?"
paste <("$dump" target.dmf) <("$dump" -a overcut.dmf) | awk 'NR > 1 {
    gap = $3 - $6; if ($7 % 2) n++
    if ((gap > 0.01) != ($7 % 2 == 1)) bad++
    if ($7 % 2 && (gap < 0.19 || gap > 0.21)) bad++ }
  END { exit !(n >= 20 && bad == 0) }' || fail "over-cut marks"

# The target against itself marks nothing on either side: the heights are read as they are.
for side in + -; do
  timeout 60 "$morvex" -D target.dmf -K target.dmf "-XD${side}0P" -O self.dmf || fail "self $side: exit $?"
  "$dump" -a self.dmf | awk 'NR > 1 && $4 % 2 { bad++ } END { exit bad > 0 }' || fail "self $side marks"
done
# A model 1 lower and half a pitch off (X -9.5..20.5, Y -4.5..15.5) has no value on the stock's first
# column and row: only those stay unmarked.
"$morvex" '-P(1,0.3)' '/D(20.5,15.5,-1,-9.5,-4.5,-10)' -O shifted.dmf || fail "shifted block: exit $?"
timeout 60 "$morvex" -D part.dmf -K shifted.dmf -XD+0.01P -O shift.dmf || fail "shifted: exit $?"
"$dump" -a shift.dmf | awk 'NR > 1 { outside = ($1 == -10 || $2 == -5); if (outside == ($4 % 2)) bad++ }
  END { exit bad > 0 }' || fail "marks against the shifted model"

# A basic model that does not exist: no output, status 2, and the log names the model.
timeout 60 "$morvex" -D part.dmf -K none.dmf -XD+0.01P -O failed.dmf 2> /dev/null; status=$?
[ $status -eq 2 ] || fail "missing basic model: exit $status"
[ ! -e failed.dmf ] || fail "failed.dmf written although the basic model is missing"
grep -q 'none.dmf' morvex.log 2>/dev/null || fail "no log line for the missing basic model: $(cat morvex.log 2>&1)"
exit 0
