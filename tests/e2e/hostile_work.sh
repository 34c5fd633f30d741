#!/usr/bin/env bash
# Hostile sizes in small inputs: each run ends within seconds with its message, whatever the length of its
# moves, the radius of its arcs or the sizes in its workpiece file.
# Arguments: <morvex> <build dir> <source dir> <shared data dir>
source "$(dirname "$0")/batch_env.bash"

# A stock block X -10..20, Y -5..15, Z -10..0, and a copy with one cell raised to 1e31 (heights follow the
# 156-byte header as 32-bit floats once the stock is cut).
"$morvex" '/D(20,15,0,-10,-5,-10)' -O stock.dmf 2>/dev/null || fail "stock"
printf 'G90G00X0.Y5.Z5.\nG01Z-1.F100\nX10.\nG00Z5.\nM30\n' > slot.nc
"$morvex" -X6 -D stock.dmf slot.nc -O cut.dmf 2>/dev/null || fail "cut stock"
{ head -c $((156 + 4 * 40)) cut.dmf; printf '\x7c\x6f\xfc\x72'; tail -c +$((156 + 4 * 41 + 1)) cut.dmf; } > high.dmf
# Settings without the interference and holder checks, so that a run does not stop at the first contact.
printf '[Define]\nINTERFERENCE=NO\nARBOR CHECK=NO\n' > nocheck.ini
# An STL with one vertex at 1e30.
cat > far.stl <<'S'
solid far
 facet normal 0 0 1
  outer loop
   vertex 0 0 0
   vertex 10 0 0
   vertex 0 10 1e30
  endloop
 endfacet
endsolid far
S

# The largest number a double holds (a 1 and 400 zeros is read as it): twice of it in incremental mode is none.
huge="1$(printf '%0400d' 0)."

# name | options | workpiece | program | expected text in morvex.log or on stderr
cases=(
  "long line||stock.dmf|G90G00X0.Y5.Z5.\nG01Z-1.F100\nX10000000.\nM30\n|：line.nc"
  "line beyond 1e30||stock.dmf|G90G00X0.Y5.Z5.\nG01Z-1.F100\nX1000000000000000000000000000000.\nM30\n|：line.nc"
  "high cell|-Inocheck.ini|high.dmf|G90G00Z5.\nX0.Y5.\nG01Z-1.F100\nX10.\nM30\n|：line.nc"
  "huge arc radius||stock.dmf|G90G00X0.Y5.Z5.\nG01Z-1.F100\nG02X10.Y5.R1000000000\nM30\n|：line.nc"
  "tiny move pitch|-P(1,1e-9)|stock.dmf|G90G00X0.Y5.Z5.\nG01Z-1.F100\nX10.\nM30\n|The pitch is 0.0 or less."
  "far STL vertex||far.stl|G90G00X0.Y5.Z5.\nG01Z-1.F100\nX10.\nM30\n|：line.nc"
  "number out of range||stock.dmf|G90G00X0.Y5.Z5.\nG91G01Z-6.F100\nX$huge\nX$huge\nM30\n|line.nc(4) - Number Out of Range!"
)
for c in "${cases[@]}"; do
  IFS='|' read -r name option work program expect <<< "$c"
  printf "$program" > line.nc
  rm -f morvex.log out.dmf
  args=(-X6)
  [ -n "$option" ] && args+=("$option")
  timeout 15 "$morvex" "${args[@]}" -D "$work" line.nc -O out.dmf 2> err.txt
  status=$?
  [ $status -ne 124 ] || fail "$name: still running after 15 s"
  grep -qF "$expect" morvex.log err.txt 2>/dev/null || fail "$name: no \"$expect\": $(cat morvex.log err.txt 2>/dev/null)"
done
echo "hostile_work: all passed"
