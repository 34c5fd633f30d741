#!/usr/bin/env bash
# Plug-ins with the real program: a copy of the binary with the test plug-ins in its plugins/ folder. A
# modifier applied from the command line, a refused one, one whose answer does not fit; a saver as the output;
# a program read through the path reader against its G-code; a library planted in the current and the NC
# folder is never loaded.
# Arguments: <morvex> <build dir> <source dir> <shared data dir>
source "$(dirname "$0")/batch_env.bash"
tp="$build/test_plugins"
mkdir -p bin/plugins nc
cp "$morvex" bin/morvex
# The definition files the program finds beside itself.
cp "$3"/examples/* bin/
cp "$tp/tp_modifier.so" bin/plugins/mvmod.so
cp "$tp/tp_modifier_shrink.so" bin/plugins/mvmod1.so
cp "$tp/tp_modifier_refuse.so" bin/plugins/mvmod2.so
cp "$tp/tp_saver.so" bin/plugins/mvsave.so
cp "$tp/tp_reader.so" bin/plugins/mvread.so
cp "$tp/tp_loader.so" bin/plugins/mvload.so
m=bin/morvex

timeout 60 "$m" '-P(1,0.3)' '/D(9,3,0,0,0,-10)' -O w.dmf || fail "stock: exit $?"

# The modifier raises every cell by 1.
timeout 60 "$m" -D w.dmf -XMVMOD -O raised.dmf || fail "modifier: exit $?"
"$dump" raised.dmf | awk 'NR > 1 { n++; if ($3 != 1) bad++ } END { exit !(n == 40 && bad == 0) }' ||
  fail "modifier: heights $("$dump" raised.dmf | sed -n 2p)"

# A modifier that shrinks nx behind the host's back changes nothing: no output, the broken-data message.
rm -f shrunk.dmf
timeout 60 "$m" -D w.dmf -XMVMOD1 -O shrunk.dmf > shrink.txt 2>&1
status=$?
[ "$status" -ne 0 ] || fail "shrinking modifier: exit 0"
[ ! -e shrunk.dmf ] || fail "shrinking modifier: an output was written"
grep -rq "Data Destroyed!" shrink.txt ./*.log 2> /dev/null || fail "shrinking modifier: no message"

# A modifier refused by its INIT leaves the workpiece as it was, and the batch saves it.
timeout 60 "$m" -D w.dmf -XMVMOD2 -O same.dmf || fail "refused modifier: exit $?"
cmp <("$dump" w.dmf) <("$dump" same.dmf) > /dev/null || fail "refused modifier changed the workpiece"

# The saver writes the output named with its extension.
timeout 60 "$m" -D raised.dmf -O out.hts || fail "saver: exit $?"
[ "$(cat out.hts)" = "10 4 1.000 1.000 1.000" ] || fail "saver: $(cat out.hts 2> /dev/null)"

# The loader's box becomes the workpiece; a box the grid cannot hold is refused without an output.
echo "0 0 -10 9 3 5 1" > part.box
timeout 60 "$m" -D part.box -O loaded.dmf || fail "loader: exit $?"
"$dump" loaded.dmf | head -1 | awk '{ exit !($2 == 10 && $4 == 4) }' || fail "loader: $("$dump" loaded.dmf | head -1)"
"$dump" loaded.dmf | awk 'NR > 1 && $2 == 0 { if ($3 != -10) bad++ } NR > 1 && $2 == 3 { if ($3 != 5) bad++ }
  END { exit bad > 0 }' || fail "loader: heights"
for box in "0 0 -10 nan 3 5 1" "9 0 -10 0 3 5 1" "0 0 -10 1e300 3 5 1e-300" "0 0 -10 9 3 5 inf"; do
  echo "$box" > bad.box
  rm -f bad.dmf
  timeout 60 "$m" -D bad.box -O bad.dmf > /dev/null 2>&1
  status=$?
  [ "$status" -ne 0 ] && [ "$status" -lt 124 ] || fail "loader box '$box': exit $status"
  [ ! -e bad.dmf ] || fail "loader box '$box': an output was written"
done

# The loader's file as a merge model: higher wins, row Y 0 of the model lies below the workpiece.
timeout 60 "$m" -D w.dmf -XAH part.box -O merged.dmf || fail "loader merge: exit $?"
"$dump" merged.dmf | awk 'NR > 1 && $2 == 0 { if ($3 != 0) bad++ } NR > 1 && $2 > 0 { if ($3 != 5) bad++ }
  END { exit bad > 0 }' || fail "loader merge: heights"

# A program read through the path reader cuts the grid of its G-code.
timeout 60 "$m" '-P(0.5,0.3)' '/D(20,20,0,0,0,-10)' -O block.dmf || fail "block: exit $?"
printf 'G90G00X2.Y2.Z5.\nG01Z-1.F500\nX15.\nG03X15.Y8.I0.J3.\nG02X9.Y8.I-3.J0.\nG00Z5.\nM30\n' > nc/part.nc
printf 'G0 2 2 5\nG1 2 2 -1 500\nG1 15 2 -1 500\nG3 15 8 -1 15 5 500\nG2 9 8 -1 12 8 500\nG0 9 8 5\n' > nc/part.pth
timeout 60 "$m" -X6 -D block.dmf nc/part.nc -O by_gcode.dmf || fail "G-code run: exit $?"
timeout 60 "$m" -X6 -D block.dmf nc/part.pth -O by_reader.dmf || fail "reader run: exit $?"
cmp <("$dump" block.dmf) <("$dump" by_gcode.dmf) > /dev/null && fail "the G-code run cut nothing"
cmp <("$dump" by_gcode.dmf) <("$dump" by_reader.dmf) > /dev/null || fail "the reader's grid differs"

# The simulator run of the command line (/X6s1): the simulator cuts, the run's log entry names the program and
# the simulator's end code; a simulator slot that holds none fails the batch without cutting.
printf 'G90G00X5.Y5.Z5.\nG01Z-2.F300\nX15.\nG00Z5.\nM30\n' > nc/sim.nc
cp "$tp/tp_simulator.so" bin/plugins/mvsim.so
timeout 60 "$m" -X6s1 -D block.dmf nc/sim.nc -O by_sim.dmf || fail "simulator run: exit $?"
"$dump" by_sim.dmf | awk 'NR > 1 && $1 == 10 && $2 == 5 { z = $3 } NR > 1 && $3 < -2 { deep++ }
  END { exit !(z == -2 && deep == 0) }' || fail "simulator run: not cut to Z -2 along the line"
cp "$tp/tp_simulator_fail.so" bin/plugins/mvsim.so
rm -f morvex.log
timeout 60 "$m" -X6s -D block.dmf nc/sim.nc -O sim_failed.dmf || fail "failing simulator: exit $?"
grep -q "nc/sim.nc(1) - Cut in an invalid part of tool length." morvex.log ||
  fail "failing simulator: log $(cat morvex.log)"
cmp <("$dump" block.dmf) <("$dump" sim_failed.dmf) > /dev/null || fail "failing simulator: the workpiece changed"
timeout 60 "$m" -X6s2 -D block.dmf nc/sim.nc -O no_sim.dmf > /dev/null 2>&1
status=$?
[ "$status" -eq 4 ] || fail "missing simulator: exit $status"
grep -q "simulator plug-in named by the command line is not loaded" morvex.log || fail "missing simulator: no log"
rm bin/plugins/mvsim.so

# Planted in the current folder and the NC folder (and on LD_LIBRARY_PATH), never in plugins/: never loaded.
rm bin/plugins/mvread.so
cp "$tp/tp_marker.so" mvread.so
cp "$tp/tp_marker.so" nc/mvread.so
export MORVEX_TEST_MARKER="$PWD/marker"
LD_LIBRARY_PATH="$PWD:$PWD/nc" timeout 60 "$m" -X6 -D block.dmf nc/part.pth -O planted.dmf
[ ! -e marker ] || fail "a planted library was loaded"
cp "$tp/tp_marker.so" bin/plugins/mvread.so
timeout 60 "$m" -X6 -D block.dmf nc/part.pth -O planted.dmf
[ -e marker ] || fail "the marker library in plugins/ was not loaded: the planted check proves nothing"
exit 0
