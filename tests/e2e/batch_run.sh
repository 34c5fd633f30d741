#!/usr/bin/env bash
# The batch command line with no display at all: a run that cuts a slot into a stock file and saves the
# result, missing inputs, an NC alarm, output kinds, and an aborted logging run.
# Arguments: <morvex> <build dir> <source dir> <shared data dir>
source "$(dirname "$0")/batch_env.bash"

# A stock block from X -10..20, Y -5..15, Z -10..0 at pitch 1, written as DMF (a box and an output only).
"$morvex" '/D(20,15,0,-10,-5,-10)' -O stock.dmf || fail "stock: exit $?"
[ -s stock.dmf ] || fail "stock.dmf not written"

printf 'G90G00X0.Y5.Z5.\nG01Z-1.F100\nX10.\nG00Z5.\nM30\n' > line.nc
timeout 60 "$morvex" -X6 '-P(1,0.3)' -D stock.dmf line.nc -O out.dmf
status=$?
[ $status -eq 0 ] || fail "run: exit $status"
"$dump" out.dmf > out.txt || fail "out.dmf cannot be read"
# Every point within 3 mm of the segment (0,5)-(10,5) is at -1, every other at 0.
awk 'NR > 1 {
       x = $1; y = $2; z = $3; cx = x < 0 ? 0 : (x > 10 ? 10 : x);
       d = sqrt((x - cx) ^ 2 + (y - 5) ^ 2);
       if (d < 3 - 1e-6 && z != -1) bad++;
       if (d > 3 + 1e-6 && z != 0) bad++;
       n++ }
     END { if (n != 31 * 21 || bad > 0) { print "points", n, "wrong", bad; exit 1 } }' out.txt || fail "cut surface"
entries=$(grep -c . morvex.log)
[ "$entries" -eq 1 ] || fail "log has $entries entries"
grep -q "：line.nc$" morvex.log || fail "log entry: $(cat morvex.log)"
grep -q " - " morvex.log && fail "a normal run logs no message"

# Missing inputs end the program with a log line and exit status 2.
rm -f morvex.log
timeout 30 "$morvex" -X6 -D nothere.dmf line.nc; status=$?
[ $status -eq 2 ] || fail "missing work: exit $status"
grep -q "nothere.dmf - The Work data does not exist." morvex.log || fail "missing work log: $(cat morvex.log)"
rm -f morvex.log
timeout 30 "$morvex" -X6 nothere.nc; status=$?
[ $status -eq 2 ] || fail "missing NC: exit $status"
grep -q "nothere.nc - The NC data does not exist." morvex.log || fail "missing NC log: $(cat morvex.log)"

# A program in inches (G20) stops at its NC alarm instead of being cut 25.4 times too small, in the run and in
# the check run that sizes a workpiece to the program.
printf 'G90G00X0.Y5.Z5.\nG20\nG01Z-1.F100\nX10.\nG00Z5.\nM30\n' > inch.nc
rm -f morvex.log
timeout 60 "$morvex" -X6 '-P(1,0.3)' -D stock.dmf inch.nc -O inch.dmf; status=$?
[ $status -eq 0 ] || fail "inch run: exit $status"
grep -q "inch.nc(2) - G20 Inch Input - Not Supported!$" morvex.log || fail "inch run log: $(cat morvex.log)"
cmp -s stock.dmf inch.dmf || fail "the inch program cut the workpiece"
rm -f morvex.log
timeout 60 "$morvex" -X6 '-P(1,0.3)' inch.nc -O sized.dmf; status=$?
[ $status -eq 0 ] || fail "inch check run: exit $status"
grep -q "inch.nc(2) - G20 Inch Input - Not Supported!$" morvex.log || fail "inch check log: $(cat morvex.log)"

# A workpiece converted to a big-endian binary STL: 80 bytes, a facet count, 50 bytes per facet.
timeout 30 "$morvex" -D out.dmf -O out.stl,b2 || fail "stl: exit $?"
size=$(stat -c %s out.stl)
count=$(od -An -tu1 -j80 -N4 out.stl | awk '{ print $1 * 16777216 + $2 * 65536 + $3 * 256 + $4 }')
[ "$size" -eq $((84 + 50 * count)) ] && [ "$count" -gt 0 ] || fail "big-endian STL: size $size, count $count"

# SIGINT during a long logging run: exit status 255, the log entry and the output file exist. With the arbor
# check in its output mode the run creates its required-length report when it starts: a watch on this folder
# reports that creation, and the signal is sent then, so it reaches the run while it cuts, however fast the
# machine (the cutting outlasts the signal's delivery by far).
command -v inotifywait > /dev/null || fail "inotifywait (inotify-tools) is needed"
{
  echo "G90G00X-9.Y-4.Z5."
  echo "G01Z-2.F1000"
  for i in $(seq 1 400); do
    if [ $((i % 2)) -eq 1 ]; then echo "X19."; else echo "X-9."; fi
    echo "G91Y0.02G90"
  done
  echo "M30"
} > long.nc
printf '[Define]\nARBOR CHECK=OUTPUT\n' > morvex.ini
rm -f morvex.log length.txt
coproc watch { exec inotifywait -m -e create --format '%f' . 2>&1; }
watch_pid=$watch_PID
# The watch is in place once it says so; then the run starts and its report's creation is the next event.
until read -r -t 60 -u "${watch[0]}" line && [ "$line" = "Watches established." ]; do
  [ -n "${line:-}" ] || fail "the folder watch did not start"
done
"$morvex" -X6 '-P(0.02,0.002)' -D stock.dmf long.nc -O aborted.dmf &
pid=$!
until [ "${line:-}" = length.txt ]; do
  read -r -t 60 -u "${watch[0]}" line || { kill -KILL $pid; fail "the run never created its report"; }
done
kill $watch_pid
kill -INT $pid
wait $pid
status=$?
[ $status -eq 255 ] || fail "aborted run: exit $status"
grep -q "long.nc" morvex.log || fail "aborted run log: $(cat morvex.log)"
[ -s aborted.dmf ] || fail "aborted run: no output file"
echo "batch_run: all passed"
