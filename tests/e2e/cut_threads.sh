#!/usr/bin/env bash
# The normal run gives the same workpiece, log and exit status whatever the number of cutting threads: the
# example program, a program whose rapid move through the stock ends the run in the middle of the move (the
# plain block after it is read while the move is cut), a program whose arc, read while the line before it is
# cut, raises an alarm, and, when the shared data is there, cameo.nc.
# Arguments: <morvex> <build dir> <source dir> <shared data dir>
source "$(dirname "$0")/batch_env.bash"
src=$3
shared=${4:-}

printf 'G90G17G21\nT1M06\nG00X5.Y20.Z5.S3000M03\nG43H1Z5.\nG01Z-2.F300\nX35.\nY24.\nX5.Z-3.\n'\
'G00Y30.X35.Z-1.\nX5.\nM30\n' > stop.nc
printf 'G90G17G21\nT1M06\nG00X5.Y20.Z5.S3000M03\nG43H1Z5.\nG01Z-2.F300\nX35.\nY24.\nX20.\nG02X30.Y24.I3.J0.\n'\
'X5.\nM30\n' > alarm.nc
cameo=""
[ -n "$shared" ] && [ -f "$shared/nc/cameo.nc" ] && cameo="$shared/nc/cameo.nc"

for n in NO 1 2 3 8 15; do
  mkdir "t$n"
  cp "$src"/examples/{atc.ttl,bt30_er20.atl,bt30_er32.atl,shrink_d6.atl,zidid.ctl,vozev.mtl} "t$n"/
  : > "t$n/morvex.mes"
  printf '[Table]\nTOOL_TABLE=atc.ttl\nCONTROLLER_TABLE=zidid.ctl\nMACHINE_TABLE=vozev.mtl\n[Define]\nthreadnc=%s\n'\
'ARBOR CHECK=YES\nHEIGHT CHECK=YES\nINTERFERENCE=YES\n' "$n" > "t$n/morvex.ini"
  (
    cd "t$n" || exit 1
    timeout 120 "$morvex" -X6 '-P(0.25,0.25)' '/D(100,100,30,0,0,0)' "$src/examples/demo.nc" -O demo.dmf
    echo "demo $?" > status.txt
    timeout 60 "$morvex" -X6 '-P(0.1,0.1)' '/D(40,40,0,0,0,-10)' ../stop.nc -O stop.dmf
    echo "stop $?" >> status.txt
    timeout 60 "$morvex" -X6 '-P(0.1,0.1)' '/D(40,40,0,0,0,-10)' ../alarm.nc -O alarm.dmf
    echo "alarm $?" >> status.txt
    if [ -n "$cameo" ]; then
      timeout 200 "$morvex" -X6 '-P(0.2,0.2)' '/D(83.6,103.747,0,-83.6,-104.153,-7)' "$cameo" -O cameo.dmf
      echo "cameo $?" >> status.txt
    fi
    sed 's/^[0-9/: ]*：//' morvex.log > log.txt
    rm morvex.log morvex.ini
  )
done

[ -s tNO/demo.dmf ] && [ -s tNO/stop.dmf ] || fail "no workpiece written"
grep -q "stop.nc(9) - " tNO/log.txt || fail "the rapid move does not end the run: $(cat tNO/log.txt)"
grep -q "alarm.nc(9) - " tNO/log.txt || fail "the arc's alarm does not end the run: $(cat tNO/log.txt)"
for n in 1 2 3 8 15; do
  diff -r tNO "t$n" > /dev/null || fail "threadnc $n differs from NO: $(diff -rq tNO "t$n")"
done
[ -n "$cameo" ] || echo "cameo.nc not compared: no shared data"
exit 0
