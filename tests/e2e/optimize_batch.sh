#!/usr/bin/env bash
# The optimising batch run (/X7): an air cut at feed becomes a rapid at the safe height, the optimised program
# cuts the same workpiece again, the binary cut data reads back to the text cut data of the same run, and an
# output named like the program is refused without touching the program.
# Arguments: <morvex> <build dir> <source dir> <shared data dir>
source "$(dirname "$0")/batch_env.bash"
cutdata="$build/tools/cutdata"

"$morvex" '/D(40,10,0,-10,-10,-10)' -O stock.dmf || fail "stock: exit $?"
# Two slots at Z-1; between them a feed move at Z2 over the material, 20 mm long (escape width 3 mm).
printf 'G90G00X0.Y0.Z5.\nG01Z-1.F100\nX10.\nZ2.\nX30.\nZ-1.\nX35.\nG00Z5.\nM30\n' > air.nc
timeout 60 "$morvex" -X6 '-P(1,0.3)' -D stock.dmf air.nc -O plain.dmf || fail "plain run: exit $?"

printf '[Optimize]\nCUT-DATA=YES\n' > text.ini
timeout 60 "$morvex" -X7 -I text.ini '-P(1,0.3)' -D stock.dmf air.nc -O opt.dmf || fail "optimising run: exit $?"
[ -s OPTNC.NC ] || fail "OPTNC.NC not written"
[ -s CUTDATA.TXT ] || fail "CUTDATA.TXT not written"
ls .morvex-* > /dev/null 2>&1 && fail "a temporary file is left"
# The air cut: a rapid to the material top + ESCAPE-HEIGHT 3.0, over to X30, then down and the feed plunge.
tr '\n' ' ' < OPTNC.NC | grep -q 'X10.0F[0-9]* G00Z3.0 X30.0 Z0.[0-9]* G01Z-1.0' ||
  fail "air cut: $(cat OPTNC.NC)"
grep -q '^M30$' OPTNC.NC || fail "M30 not carried over"

cp OPTNC.NC again.nc
timeout 60 "$morvex" -X6 '-P(1,0.3)' -D stock.dmf again.nc -O again.dmf || fail "second run: exit $?"
"$dump" plain.dmf > plain.txt && "$dump" again.dmf > again.txt || fail "dump"
# The same grid within the move pitch: each height differs by at most 0.3 mm.
paste plain.txt again.txt | awk 'NR > 1 { d = $3 - $6; if (d < 0) d = -d; if (d > 0.3 + 1e-6) bad++; n++ }
  END { if (n == 0 || bad > 0) { print n, "points", bad, "differ"; exit 1 } }' || fail "the optimised program cuts otherwise"

printf '[Optimize]\nCUT-DATA=BINARY\nOPT-NC=NO\n' > bin.ini
timeout 60 "$morvex" -X7 -I bin.ini '-P(1,0.3)' -D stock.dmf air.nc || fail "binary run: exit $?"
"$cutdata" CUTDATA.BIN > bin.txt || fail "CUTDATA.BIN cannot be read"
# Line, X, Y, Z, programmed and optimised feed of every step, from both files.
sed -E 's/^N([0-9]+)\([0-9]+\)(G[0-9]+|NURBS)X([-0-9.]+)Y([-0-9.]+)Z([-0-9.]+)(F([0-9]+)\([AVUD]([-0-9.]+)F([0-9]+)\))?.*/\1 \3 \4 \5 \7 \9/' \
  CUTDATA.TXT | grep -v '^T' > steps_text.txt
awk 'NR > 1 { sub(/^N/, "", $2); sub(/^X/, "", $4); sub(/^Y/, "", $5); sub(/^Z/, "", $6); sub(/^F/, "", $7);
  sub(/^O/, "", $10); k = substr($8, 2); print $2, $4, $5, $6, (k == 255 ? "" : $7), (k == 255 ? "" : $10) }' \
  bin.txt > steps_bin.txt
[ "$(wc -l < steps_text.txt)" -gt 10 ] || fail "few steps: $(wc -l < steps_text.txt)"
paste -d'|' steps_text.txt steps_bin.txt | awk -F'|' '{ split($1, a, " "); split($2, b, " ");
  for (i = 1; i <= 6; i++) { d = a[i] - b[i]; if (d < 0) d = -d; if (d > 1e-4 || (a[i] == "") != (b[i] == "")) { print NR": "$0; exit 1 } } }
  END { }' || fail "binary cut data differs from the text"
[ "$(wc -l < steps_text.txt)" -eq "$(wc -l < steps_bin.txt)" ] || fail "record counts differ"

# Automatic naming with the program's own extension: refused with the message and the output failure status,
# the program byte-identical.
cp air.nc SAME.NC
cp SAME.NC before.nc
printf '[Optimize]\nOPT-NC NAME MODE=AUTO\nOPT-NC SUFFIX=NC\n' > same.ini
rm -f morvex.log
timeout 60 "$morvex" -X7 -I same.ini '-P(1,0.3)' -D stock.dmf SAME.NC
status=$?
[ $status -eq 3 ] || fail "same-name run: exit $status, not the output failure 3"
cmp -s SAME.NC before.nc || fail "the program was changed"
grep -q "SAME.NC - The output file would overwrite the NC data" morvex.log || fail "no message: $(cat morvex.log)"

# A run that ends at an NC alarm leaves no truncated program: the earlier output stays as it was.
cp OPTNC.NC kept.nc
printf 'G90G00X0.Y0.Z5.\nG01Z-1.F100\nX10.\nG20\nX20.\nM30\n' > alarm.nc
rm -f morvex.log
timeout 60 "$morvex" -X7 '-P(1,0.3)' -D stock.dmf alarm.nc || fail "alarm run: exit $?"
cmp -s OPTNC.NC kept.nc || fail "the output of an unfinished run was written"
grep -q "not written" morvex.log || fail "no word of the dropped outputs: $(cat morvex.log)"

# An output that cannot be created fails the batch (exit status 3, output), with the reason in the log.
printf '[Optimize]\nTarget_OPT-NCdir=%s/missing\n' "$work" > missing.ini
rm -f morvex.log
timeout 60 "$morvex" -X7 -I missing.ini '-P(1,0.3)' -D stock.dmf air.nc
status=$?
[ $status -eq 3 ] || fail "an output that cannot be created: exit $status"
grep -q "missing/OPTNC.NC - The output file cannot be created" morvex.log || fail "no reason: $(cat morvex.log)"
exit 0
