#!/usr/bin/env bash
# Workpiece files that claim more than memory or their own size: each is refused within seconds with its
# message in morvex.log and exit status 2; a refused workpiece writes no output. A uniform file of billions
# of points is honest and merges without taking its claimed size.
# Arguments: <morvex> <build dir> <source dir> <shared data dir>
source "$(dirname "$0")/batch_env.bash"

# A DMF header (156 bytes) for nx x ny points at pitch 1 from the origin, level 0, the uniform flag, then one
# height 5.0 and the trailer: 172 bytes.
dmf() {
  local nx=$1 ny=$2 uniform=$3
  printf 'MORVEX          '
  for _ in 1 2 3; do one; head -c 24 /dev/zero; done   # the identity placement, origin 0 0 0
  le32 "$nx"; le32 "$ny"; le32 2
  one; one; head -c 8 /dev/zero                         # pitches 1 and 1, real heights
  le32 0; le32 "$uniform"
  printf '\x00\x00\xa0\x40'                                        # 5.0
  le32 0; le32 1; head -c 4 /dev/zero
}
one() { printf '\x00\x00\x00\x00\x00\x00\xf0\x3f'; }  # 1.0 as a double
le32() { printf "\\x$(printf %02x $(($1 & 255)))\\x$(printf %02x $(($1 >> 8 & 255)))\\x$(printf %02x $(($1 >> 16 & 255)))\\x$(printf %02x $(($1 >> 24 & 255)))"; }

dmf 46340 46340 1 > huge.dmf   # 2147395600 points of one height: a legal file
dmf 46340 46340 0 > lying.dmf  # the same points claimed one by one, one held
[ "$(stat -c %s huge.dmf)" -eq 172 ] || fail "huge.dmf is $(stat -c %s huge.dmf) bytes"
box='/D(20,15,0,-10,-5,-10)'

# name | arguments | message in the log | whether the output may exist (the merge's workpiece was loaded)
while IFS='|' read -r name args message output; do
  rm -f morvex.log out.dmf
  # shellcheck disable=SC2086
  timeout 20 "$morvex" $args -O out.dmf; status=$?
  [ $status -eq 2 ] || fail "$name: exit $status"
  [ "$output" = no ] && [ -e out.dmf ] && fail "$name: output written"
  grep -qF -- "$message" morvex.log || fail "$name: log $(cat morvex.log 2>/dev/null)"
done <<'CASES'
rotated load of the huge claim|/DX huge.dmf|huge.dmf - Work Size: Memory over! Try again! (|no
plain load of the huge claim|-D huge.dmf|huge.dmf - Work Size: Memory over! Try again! (|no
rotated load of the lying file|/DX lying.dmf|lying.dmf - Warning: Broken Data?|no
plain load of the lying file|-D lying.dmf|lying.dmf - Warning: Broken Data?|no
merge of the lying file|/D(20,15,0,-10,-5,-10) /XAH lying.dmf|lying.dmf - Data error: Data Destroyed!|may
CASES

# The huge uniform model merges onto the box: heights 5 where it covers (x, y >= 0), the box's 0 elsewhere.
rm -f morvex.log
timeout 20 "$morvex" "$box" /XAH huge.dmf -O merged.dmf || fail "merge of the huge claim: exit $?"
"$dump" merged.dmf > merged.txt || fail "merged.dmf cannot be read"
awk 'NR > 1 { want = ($1 >= 0 && $2 >= 0) ? 5 : 0; if ($3 != want) bad++; n++ }
     END { exit !(n == 31 * 21 && bad == 0) }' merged.txt || fail "merged heights"
echo "hostile memory: ok"
exit 0
