#!/usr/bin/env bash
# The cutting report from the command line: /V6 writes it from the template and ends, a second request with
# CREATE MODE(VERIFY) APPEND adds to it, /VA writes it after a run, and a program with an NC alarm gets none.
# Arguments: <morvex> <build dir> <source dir> <shared data dir>
source "$(dirname "$0")/batch_env.bash"

printf 'G90G00X0.Y0.Z5.\nG01Z-1.F100\nX10.\nG00Z5.\nM30\n' > p.nc
printf 'Lines:$LINES G54:$G54, T:$TIM!\n' > verify_form.def
timeout 60 "$morvex" /V6 p.nc || fail "report: exit $?"
grep -qx 'Lines:       5 G54:(    0.000,    0.000,    0.000) T: 00:00:[0-9][0-9]!' verify.txt ||
  fail "report: $(cat verify.txt)"
printf '[OUTPUTdata]\nCREATE MODE(VERIFY)=APPEND\n' > append.ini
timeout 60 "$morvex" -I append.ini /V6 p.nc || fail "appended report: exit $?"
[ "$(grep -c '^Lines:' verify.txt)" -eq 2 ] || fail "append: $(cat verify.txt)"

rm -f verify.txt
"$morvex" '/D(20,10,0,-10,-10,-10)' -O stock.dmf || fail "stock: exit $?"
timeout 60 "$morvex" -X6 -D stock.dmf p.nc /VA || fail "run with report: exit $?"
[ -s verify.txt ] || fail "no report after the run"

rm -f verify.txt
printf 'G90G00X0.Y0.Z5.\nG20\nG01Z-1.F100\nM30\n' > inch.nc
timeout 60 "$morvex" /V6 inch.nc
[ -e verify.txt ] && fail "a report for a program with an NC alarm"
grep -q "G20" morvex.log || fail "the alarm is not logged: $(cat morvex.log)"

# A report that cannot be written fails the batch (exit status 3, output).
printf '[OUTPUTdata]\nTarget_VERIFYdir=%s/no/such\n' "$work" > missing.ini
timeout 60 "$morvex" -I missing.ini /V6 p.nc
status=$?
[ $status -eq 3 ] || fail "a report that cannot be written: exit $status"
exit 0
