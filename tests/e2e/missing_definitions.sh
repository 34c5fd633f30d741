#!/usr/bin/env bash
# A run without display whose tool, controller or machine file is missing says so in its log before the run.
# Arguments: <morvex> <build dir> <source dir> <shared data dir>
source "$(dirname "$0")/batch_env.bash"

"$morvex" '/D(20,15,0,-10,-5,-10)' -O stock.dmf || fail "stock: exit $?"
printf 'G90G00X0.Y5.Z5.\nG01Z-1.F100\nX10.\nG00Z5.\nM30\n' > line.nc
mkdir defs
for option in -T -C -M; do
  rm -f morvex.log
  ext=$(case $option in -T) echo ttl ;; -C) echo ctl ;; -M) echo mtl ;; esac)
  timeout 60 "$morvex" -X6 $option "defs/missing.$ext" -D stock.dmf line.nc -O out.dmf 2> /dev/null
  case $option in
    -T) want="defs/missing.ttl - The TTL-file is not found." ;;
    -C) want="defs/missing.ctl - The CTL-file is not found." ;;
    -M) want="defs/missing.mtl - The MTL-file is not found." ;;
  esac
  grep -qF "$want" morvex.log || fail "$option: $(cat morvex.log)"
  [ "$(grep -c 'not found' morvex.log)" -eq 1 ] || fail "$option reported more than once: $(cat morvex.log)"
done
# With every file in place nothing is said.
rm -f morvex.log
timeout 60 "$morvex" -X6 -D stock.dmf line.nc -O out.dmf 2> /dev/null || fail "run: exit $?"
grep -q "not found" morvex.log && fail "a present file was reported: $(cat morvex.log)"
echo OK
