#!/usr/bin/env bash
# Hostile and broken command lines through the real program, without any display: each ends within seconds
# with its message in morvex.log and its documented exit status, and writes no file it was not asked for.
# Arguments: <morvex> <build dir> <source dir> <shared data dir>
source "$(dirname "$0")/batch_env.bash"

"$morvex" '/D(20,15,0,-10,-5,-10)' -O stock.dmf || fail "stock: exit $?"
printf 'G90G00X0.Y5.Z5.\nG01Z-1.F100\nX10.\nG00Z5.\nM30\n' > line.nc

# An output folder that refuses writes; as root, where permissions do not stop writes, a path under a
# regular file stands in for it.
mkdir ro
cp stock.dmf ro/out.dmf
chmod a-w ro
ro_out=ro/out.dmf
if touch ro/probe 2> /dev/null; then
  rm -f ro/probe
  ro_out=stock.dmf/out.dmf
  echo "note: writes into a read-only folder succeed for this user; a path under a regular file is used"
fi

# Each row: status|text of the log entry|file that must not exist|arguments (separated by "|").
# A file name that a joined command text would split into "-O other.dmf -D stock.dmf".
hostile='my colours.ctc" -O other.dmf -D "stock.dmf'
cases=(
  "0|line.nc|other.dmf|-X6|-D|stock.dmf|line.nc|-O|out.dmf|$hostile"
  "3|$ro_out - Disk Over?: Write Error||-D|stock.dmf|-O|$ro_out"
  "1|There is no display|.DMF|-X5|line.nc"
  "1|There is no display||-X9"
  "1|There is no display||-X"
  "1|There is no display||-DPX"
  "1|-O: the output file name is missing.|.DMF|-D|stock.dmf|-O"
  "1|The maximum and the minimum of Z value are reversed.|box.dmf|-D(10,10,-5,0,0,0)|-O|box.dmf"
  "1|-XOZ NaN: not a number.|7.dmf|-D|stock.dmf|-XOZ|NaN|-O|7.dmf"
  "2|missing.nc - The NC data does not exist.|m.dmf|-X6|-D|stock.dmf|missing.nc|-O|m.dmf"
)
for row in "${cases[@]}"; do
  IFS='|' read -r -a f <<< "$row"
  want=${f[0]} text=${f[1]} absent=${f[2]}
  args=("${f[@]:3}")
  rm -f morvex.log
  timeout 20 "$morvex" "${args[@]}" 2> err.txt
  status=$?
  [ "$status" -eq "$want" ] || fail "${args[*]}: exit $status, expected $want ($(cat err.txt))"
  grep -qF -- "：$text" morvex.log || fail "${args[*]}: log has no \"$text\": $(cat morvex.log)"
  [ "$(grep -c . morvex.log)" -eq 1 ] || fail "${args[*]}: log entries: $(cat morvex.log)"
  [ -n "$absent" ] && [ -e "$absent" ] && fail "${args[*]}: $absent written"
done
# The old file in the read-only folder is intact, and the missing program's entry ends with its own name.
cmp -s stock.dmf ro/out.dmf || fail "the old output file was changed"
rm -f morvex.log
timeout 20 "$morvex" -X6 -D stock.dmf missing.nc -O m.dmf 2> /dev/null
grep -qx '.*：missing.nc - The NC data does not exist.' morvex.log || fail "missing NC entry: $(cat morvex.log)"

# Two runs started at once in one folder leave two whole log lines.
rm -f morvex.log
timeout 60 "$morvex" -X6 -D stock.dmf line.nc -O one.dmf &
first=$!
timeout 60 "$morvex" -X6 -D stock.dmf line.nc -O two.dmf &
second=$!
wait $first || fail "first run: exit $?"
wait $second || fail "second run: exit $?"
[ "$(grep -c . morvex.log)" -eq 2 ] || fail "two runs: $(cat morvex.log)"
[ "$(grep -cx '.*：line.nc' morvex.log)" -eq 2 ] || fail "two runs, lines not whole: $(cat morvex.log)"
echo "hostile_inputs: all passed"
