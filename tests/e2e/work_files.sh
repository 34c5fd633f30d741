#!/usr/bin/env bash
# Workpiece files through the batch command line: a box saved compressed and read back, a compressed file
# under a plain name, an STL from the shared parts gridded, broken STL files refused with no output.
# Arguments: <morvex> <build dir> <source dir> <shared data dir>
source "$(dirname "$0")/batch_env.bash"
shared=$4

# A box X -10..20, Y -5..15, Z -10..0 saved as DMFZ: the buffer header, then back to DMF with every point.
timeout 30 "$morvex" '/D(20,15,0,-10,-5,-10)' -O stock.dmfz || fail "box: exit $?"
[ "$(od -An -tx1 -N6 stock.dmfz | tr -d ' ')" = "0a51e5c01800" ] || fail "DMFZ header: $(od -An -tx1 -N8 stock.dmfz)"
[ "$(od -An -tu1 -j7 -N1 stock.dmfz | tr -d ' ')" = "5" ] || fail "DMFZ algorithm"
timeout 30 "$morvex" -D stock.dmfz -O back.dmf || fail "dmfz load: exit $?"
[ "$(head -c 6 back.dmf)" = "MORVEX" ] || fail "back.dmf is not a plain DMF"
"$dump" back.dmf > back.txt || fail "back.dmf cannot be read"
[ "$(head -1 back.txt | cut -d' ' -f1-4)" = "nx 31 ny 21" ] || fail "back.dmf counts: $(head -1 back.txt)"
awk 'NR > 1 && $3 != 0 { bad++ } END { exit bad > 0 }' back.txt || fail "box heights"

# The content decides: a compressed file named .dmf loads.
cp stock.dmfz packed.dmf
timeout 30 "$morvex" -D packed.dmf -O again.stl,b || fail "packed.dmf: exit $?"
[ -s again.stl ] || fail "packed.dmf was not loaded"

# An STL part from the shared samples is gridded (skipped, with the test reported as skipped, without them).
if [ -d "$shared/stl" ]; then
  timeout 60 "$morvex" -D "$shared/stl/cube_ascii.stl" -O cube.dmf || fail "cube: exit $?"
  "$dump" cube.dmf > cube.txt || fail "cube.dmf cannot be read"
  awk 'NR > 1 { if ($3 > top) top = $3 } END { exit !(top > 9.99 && top < 10.01) }' cube.txt || fail "cube top"
  broken=("$shared/stl/empty.stl" cut.stl)
else
  broken=(cut.stl)
fi
# The broken ones write nothing, log their message and end with status 2.
printf 'solid x\nfacet normal 0 0 1\nouter loop\nvertex 0 0 0\n' > cut.stl
for f in "${broken[@]}"; do
  rm -f out.dmf morvex.log
  timeout 30 "$morvex" -D "$f" -O out.dmf; status=$?
  [ $status -eq 2 ] || fail "$f: exit $status"
  [ -e out.dmf ] && fail "$f: output written"
  grep -q "Data Destroyed!" morvex.log || fail "$f: no message ($(cat morvex.log))"
done
if [ ! -d "$shared/stl" ]; then
  echo "SKIP: shared sample data not found at $shared; the shared STL cases did not run"
  exit 77
fi
echo "work files: ok"
exit 0
