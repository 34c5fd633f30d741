#!/usr/bin/env bash
# Two real instances in step through the sync block, an outside program pacing a run through the map block,
# and a run that hands over at a listed M code until its marker file is deleted; all without display.
# Arguments: <morvex> <build dir> <source dir> <shared data dir>
source "$(dirname "$0")/batch_env.bash"
src=$3
for tool in python3 inotifywait pgrep; do
  command -v $tool > /dev/null || { echo "SKIP: $tool is needed (scripts/install-deps.sh)"; exit 77; }
done

name="morvex_e2e_sync_$$"
shm="/dev/shm/$name"
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill -9 "$p" 2> /dev/null; done
  rm -f "$shm" "/dev/shm/${name}_map" "/dev/shm/${name}_target"
}
trap 'cleanup; chmod -R u+w "$work"; rm -rf "$work"' EXIT

# The shared block: "get a b ..." prints the bytes (or int32 "i@off", float64 "d@off"); "set off value" writes
# a byte; "wait off value [off value ...]" waits until every byte has its value (the instances' states);
# "create size" makes the object as a peer would.
block() {
  python3 - "$@" << 'EOF'
import mmap, os, struct, sys, time
path, cmd, args = sys.argv[1], sys.argv[2], sys.argv[3:]
if cmd == "create":
    fd = os.open(path, os.O_RDWR | os.O_CREAT | os.O_EXCL, 0o600)
    os.ftruncate(fd, int(args[0])); sys.exit(0)
deadline = time.monotonic() + 60
while not os.path.exists(path) and cmd == "wait" and time.monotonic() < deadline: time.sleep(0.002)
fd = os.open(path, os.O_RDWR)
m = mmap.mmap(fd, os.fstat(fd).st_size)
def val(spec):
    if spec.startswith("i@"): return struct.unpack_from("<i", m, int(spec[2:]))[0]
    if spec.startswith("d@"): return struct.unpack_from("<d", m, int(spec[2:]))[0]
    return m[int(spec)]
if cmd == "get":
    print(" ".join(str(val(a)) for a in args))
elif cmd == "set":
    m[int(args[0])] = int(args[1])
elif cmd == "wait":
    pairs = [(args[i], int(args[i + 1])) for i in range(0, len(args), 2)]
    while any(val(a) != v for a, v in pairs):
        if time.monotonic() > deadline: sys.exit("timed out: " + " ".join(str(val(a)) for a, _ in pairs))
        time.sleep(0.002)
elif cmd == "step":
    # The outside program of the map block: takes every published block (state 1), notes its line and
    # releases it (0), until the run ends (state 2).
    lines = []
    while True:
        s = val("i@0")
        if s == 2: break
        if s == 1:
            lines.append(val("i@4")); struct.pack_into("<i", m, 0, 0)
        if time.monotonic() > deadline: sys.exit("timed out")
        time.sleep(0.001)
    print(" ".join(map(str, lines)))
EOF
}

"$morvex" '/D(20,15,0,-10,-5,-10)' -O stock.dmf || fail "stock: exit $?"
# Many short blocks, so that every instance passes many barriers.
{
  printf 'G90G00X0.Y5.Z5.\nG01Z-1.F100\n'
  for i in $(seq 1 40); do printf 'X%d.\nX0.\n' $((i % 10 + 1)); done
  printf 'G00Z5.\nM30\n'
} > long.nc
timeout 60 "$morvex" -X6 -D stock.dmf long.nc -O alone.dmf || fail "unsynchronised run: exit $?"

for n in 1 2; do
  mkdir -p "i$n"
  cp morvex.mes stock.dmf long.nc "i$n/"
  printf '[Sync]\nSYNC MODE=SYNC\nSHARE NAME=%s\nSYNC TOTAL=2\nSYNC NO=%d\n' "$name" $n > "i$n/s.ini"
  rm -f "i$n/morvex.log" "i$n/out.dmf"
done
start() { (cd "i$1" && exec timeout 120 "$morvex" -X6 -I s.ini -D stock.dmf long.nc -O out.dmf 2> /dev/null) & }
state() { block "$shm" get 0 1 2; }

# 1. Control byte 1 from an outside party pauses both at their first barrier (3, 3); cleared, both run to the
# end in step and finish with both slots and the control byte at 2.
block "$shm" create 48
block "$shm" set 2 1
start 1; p1=$!
start 2; p2=$!
pids=($p1 $p2)
block "$shm" wait 0 3 1 3 || fail "both instances did not stop at the stop request: $(state)"
kill -0 $p1 && kill -0 $p2 || fail "an instance ended while stopped"
block "$shm" set 2 0
wait $p1 || fail "instance 1: exit $?"
wait $p2 || fail "instance 2: exit $?"
[ "$(state)" = "2 2 2" ] || fail "end marks: $(state)"
for n in 1 2; do
  cmp -s "i$n/out.dmf" alone.dmf || fail "instance $n cut another workpiece"
  grep -q " - " "i$n/morvex.log" && fail "instance $n logged: $(cat "i$n/morvex.log")"
done
rm -f "$shm"

# 2. The block this program creates is the user's own, mode 0600; instance 1 waits there for its peer until
# an outside party marks the peer's slot as not taking part (9), then runs alone.
start 1; p1=$!
pids=($p1)
block "$shm" wait 0 2 || fail "instance 1 did not wait for its peer: $(state)"
[ "$(stat -c '%a %u' "$shm")" = "600 $(id -u)" ] || fail "block: $(stat -c '%a %U' "$shm")"
block "$shm" set 1 9
wait $p1 || fail "instance 1 alone: exit $?"
[ -e "$shm" ] && fail "the block instance 1 created was left behind"
# A new run resets only its own slot and a leftover abort: the other slot's mark stays.
block "$shm" create 48
block "$shm" set 1 9
block "$shm" set 2 2
(cd i1 && timeout 60 "$morvex" -X6 -I s.ini -D stock.dmf long.nc -O out.dmf 2> /dev/null) || fail "alone: exit $?"
[ "$(state)" = "2 9 2" ] || fail "the other slot's mark or the control byte: $(state)"
cmp -s i1/out.dmf alone.dmf || fail "instance 1 alone cut another workpiece"
rm -f "$shm"

# SIGTERM while an instance waits at the barrier ends its run as an abort and tells the others (control 2).
rm -f i1/morvex.log
block "$shm" create 48
start 1; p1=$!
pids=($p1)
block "$shm" wait 0 2 || fail "instance 1 did not wait for its peer: $(state)"
kill -TERM "$(pgrep -P $p1 -x morvex)"
wait $p1
status=$?
[ $status -eq 255 ] || fail "terminated at the barrier: exit $status"
grep -q "Aborted (SIGTERM)" i1/morvex.log || fail "terminated at the barrier: $(cat i1/morvex.log)"
[ "$(state)" = "2 0 2" ] || fail "the terminated instance did not tell the others: $(state)"
rm -f "$shm"
# SYNC TOTAL 0 is no sync at all: no block, no wait.
printf '[Sync]\nSYNC MODE=SYNC\nSHARE NAME=%s\nSYNC TOTAL=0\n' "$name" > i1/off.ini
(cd i1 && timeout 60 "$morvex" -X6 -I off.ini -D stock.dmf long.nc -O out.dmf 2> /dev/null) || fail "SYNC TOTAL 0: exit $?"
[ -e "$shm" ] && fail "SYNC TOTAL 0 made a block"

# 3. SIGKILL of one instance in the middle: the other ends its run with a message, it does not hang.
for n in 1 2; do rm -f "i$n/morvex.log" "i$n/out.dmf"; done
block "$shm" create 48
block "$shm" set 2 1
start 1; p1=$!
start 2; p2=$!
pids=($p1 $p2)
block "$shm" wait 0 3 1 3 || fail "both instances did not stop: $(state)"
# The subshell's timeout runs morvex as its child: kill that process itself.
victim=$(pgrep -P $p2 -x morvex)
kill -9 "$victim"
wait $p2 2> /dev/null
block "$shm" set 2 0
wait $p1 || fail "instance 1 after the peer died: exit $?"
grep -q "Synchronised instance 2 has ended" i1/morvex.log || fail "no message of the dead peer: $(cat i1/morvex.log)"
cmp -s i1/out.dmf alone.dmf || fail "instance 1 cut another workpiece after its peer died"

# 4. A peer that dies between two barriers (its slot at 0, its process gone) does not hold the other either;
# a slot whose process had gone before the instance started is free again and waited for.
rm -f "$shm" i1/morvex.log
block "$shm" create 48
setpid() { python3 -c "import mmap,os,struct; fd=os.open('$shm',os.O_RDWR); m=mmap.mmap(fd,48); struct.pack_into('<i',m,20,$1)"; }
# The pid of a process that has ended: a slot left by an earlier session.
true &
stale=$!
wait $stale
setpid $stale
block "$shm" set 1 2
# A stand-in peer that lives until it is killed below: only its pid matters, nothing waits on time.
tail -f /dev/null &
peer=$!
pids=($peer)
start 1; p1=$!
pids=($peer $p1)
block "$shm" wait 0 2 1 0 || fail "the stale slot was not freed: $(state)"
kill -0 $p1 || fail "instance 1 did not wait for the freed slot"
setpid $peer
kill -9 $peer
wait $peer 2> /dev/null
wait $p1 || fail "run beside a dead slot: exit $?"
grep -q "Synchronised instance 2 has ended" i1/morvex.log || fail "no message of the dead slot: $(cat i1/morvex.log)"
rm -f "$shm"

# 5. A symbolic link planted at the block's name is refused with a message and not followed.
ln -s "/dev/shm/${name}_target" "$shm"
rm -f i1/morvex.log
(cd i1 && timeout 60 "$morvex" -X6 -I s.ini -D stock.dmf long.nc -O out.dmf 2> /dev/null) || fail "run with a planted link: exit $?"
grep -q "The shared memory \"/$name\" belongs to another user, is a link" i1/morvex.log ||
  fail "no refusal: $(cat i1/morvex.log)"
[ -e "/dev/shm/${name}_target" ] && fail "the link was followed"
rm -f "$shm"

# 6. The map block: an outside program steps the run block by block; the last state written is 2, with the
# last block's line and the final control point.
map="/dev/shm/${name}_map"
printf 'G90G00X0.Y5.Z5.\nG01Z-1.F100\nX10.\nY6.\nX0.\nG00Z5.\nM30\n' > steps.nc
printf '[Sync]\nSYNC MODE=MAPFILE\nSHARE NAME=%s_map\n' "$name" > map.ini
block "$map" create 120
timeout 60 "$morvex" -X6 -I map.ini -D stock.dmf steps.nc -O map.dmf 2> /dev/null &
run=$!
pids=($run)
lines=$(block "$map" step) || fail "stepping the run: $lines"
wait $run || fail "paced run: exit $?"
[ "$lines" = "0 1 2 3 4 5 6" ] || fail "published lines: $lines"
[ "$(block "$map" get i@0 i@4 d@8 d@16 d@24)" = "2 6 0.0 6.0 5.0" ] ||
  fail "map block at the end: $(block "$map" get i@0 i@4 d@8 d@16 d@24)"

# 7. The M-code hand-over: the run stops after M100 with its marker file until it is deleted, then goes on.
cp "$src/examples/zidid.ctl" wait.ctl
printf 'WAIT M-CODE=100 go.flag\n' >> wait.ctl
printf 'G90G00X0.Y5.Z5.\nG01Z-1.F100\nX10.\nM100\nY6.\nX0.\nG00Z5.\nM30\n' > wait.nc
rm -f morvex.log
coproc WATCH { exec inotifywait -m -e create --format '%f' . 2>&1; }
while read -r line <&"${WATCH[0]}"; do [ "$line" = "Watches established." ] && break; done
timeout 60 "$morvex" -X6 -C wait.ctl -D stock.dmf wait.nc -O wait.dmf 2> /dev/null &
run=$!
pids=($run $WATCH_PID)
while read -r file <&"${WATCH[0]}"; do [ "$file" = go.flag ] && break; done
kill -0 $run || fail "the run did not wait for the marker file"
[ -s wait.dmf ] && fail "the run saved before the marker was deleted"
rm go.flag
wait $run || fail "handed-over run: exit $?"
"$morvex" -X6 -D stock.dmf steps.nc -O steps.dmf 2> /dev/null
cmp -s wait.dmf steps.dmf || fail "the handed-over run cut another workpiece"

# SIGTERM while the run waits for the outside program ends it as an abort.
rm -f morvex.log go.flag
timeout 60 "$morvex" -X6 -C wait.ctl -D stock.dmf wait.nc -O wait.dmf 2> /dev/null &
run=$!
pids=($run $WATCH_PID)
while read -r file <&"${WATCH[0]}"; do [ "$file" = go.flag ] && break; done
kill -TERM "$(pgrep -P $run -x morvex)"
wait $run
status=$?
[ $status -eq 255 ] || fail "terminated wait: exit $status"
grep -q "Aborted (SIGTERM)" morvex.log || fail "terminated wait log: $(cat morvex.log)"
kill $WATCH_PID 2> /dev/null

# A marker that cannot be created (a folder of that name) is reported; the run does not go on as if the
# outside program had answered.
rm -f go.flag
mkdir go.flag
rm -f morvex.log wait.dmf
timeout 60 "$morvex" -X6 -C wait.ctl -D stock.dmf wait.nc -O wait.dmf 2> /dev/null
grep -q 'The marker file "go.flag" of M100 cannot be created' morvex.log || fail "marker failure: $(cat morvex.log)"
echo OK
