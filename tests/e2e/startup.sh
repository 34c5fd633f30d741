#!/usr/bin/env bash
# Start-up and shut-down of the real program: a run that shows nothing needs no display at all, ends at once
# when it has no batch and writes no settings; an interactive start ends cleanly on SIGTERM; a signal aborts a
# logging batch run, which then ends with status 255.
set -u
morvex=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
fail() { echo "FAIL: $*"; exit 1; }
# Waits until process $1 has its INT, TERM and HUP handlers in place and, when $2 is given, holds that file
# open; fails when the process ends first. The program gives no sign of either, and the kernel shows a
# process's signal dispositions and open files only when asked, in /proc: so they are read again until they
# hold (each look starts a process, which paces the loop). A program that never gets there is ended by the
# test harness's time limit.
wait_ready() {
  local pid=$1 file=${2:-} state mask
  [ -n "$file" ] && file=$(readlink -f "$file")
  while :; do
    read -r state mask < <(awk '/^State:/ { s = $2 } /^SigCgt:/ { m = $2 } END { print s, m }' \
      "/proc/$pid/status" 2> /dev/null)
    # Gone, or ended and not yet waited for.
    { [ -n "${mask:-}" ] && [ "$state" != Z ]; } || return 1
    if [ $((0x$mask & 0x4003)) -eq $((0x4003)) ]; then
      [ -z "$file" ] && return 0
      for fd in /proc/"$pid"/fd/*; do
        [ "$(readlink "$fd" 2> /dev/null)" = "$file" ] && return 0
      done
    fi
  done
}

# Waits until child $1 ends and leaves its exit status in rc. A child that never ends is ended by the
# test harness's time limit.
end_of() {
  wait "$1"
  rc=$?
}

ini="$(dirname "$morvex")/morvex.ini"
before=""
[ -f "$ini" ] && before=$(md5sum < "$ini")

# A settings file that an interactive end would rewrite (placement kept, palette flag).
printf '[Save]\r\nDISPLAY=1\r\nX=10\r\n' > kept.ini
kept=$(md5sum < kept.ini)
for opt in -X6 /X7 -V6; do
  env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM timeout 20 "$morvex" "$opt" > out.txt 2>&1
  rc=$?
  [ $rc -eq 0 ] || { cat out.txt; fail "$opt exited with $rc"; }
  env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM timeout 20 "$morvex" "$opt" "$work/kept.ini" > out.txt 2>&1
  rc=$?
  [ $rc -eq 0 ] || { cat out.txt; fail "$opt with a settings file exited with $rc"; }
done
[ "$(md5sum < kept.ini)" = "$kept" ] || fail "a run that shows nothing rewrote its settings file"
[ -z "$(ls -A | grep -v -e '^out.txt$' -e '^kept.ini$')" ] || fail "files written: $(ls -A)"
after=""
[ -f "$ini" ] && after=$(md5sum < "$ini")
[ "$before" = "$after" ] || fail "the program folder's settings file changed"

# An interactive start (offscreen) stays up until SIGTERM closes its window, then exits 0.
# Its own settings file keeps the program folder's untouched; the saved placement comes back as it was.
printf '[Save]\nDISPLAY=1\nSHOW=1\nX=50\nY=40\nWIDE=700\nHEIGHT=500\n' > own.ini
QT_QPA_PLATFORM=offscreen "$morvex" "$work/own.ini" > out.txt 2>&1 &
pid=$!
wait_ready $pid || { cat out.txt; fail "interactive start ended by itself or never set up its signals"; }
kill -0 $pid 2> /dev/null || fail "interactive start ended by itself"
kill -TERM $pid
end_of $pid
[ $rc -eq 0 ] || { cat out.txt; fail "SIGTERM exit status $rc"; }
for kv in DISPLAY=1 SHOW=1 X=50 Y=40 WIDE=700 HEIGHT=500; do
  grep -qx "$kv" own.ini || { cat own.ini; fail "placement not kept: $kv"; }
done
# A logging batch run without display that SIGINT or SIGTERM interrupts ends as aborted: status 255, soon.
{
  printf '%%\nG90G00X0.Y0.Z50.\nG01Z28.F2000\n'
  awk 'BEGIN { for (i = 0; i < 200000; i++) printf "%s\nY%d.\n", (i % 2 ? "X0." : "X100."), int(i / 2) % 100 }'
  printf 'G00Z50.\nM30\n'
} > long.nc
for sig in INT TERM; do
  env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$morvex" -X6 "$work/long.nc" > out.txt 2>&1 &
  pid=$!
  # The run has begun once the program holds the NC program open with its signal handlers in place.
  wait_ready $pid "$work/long.nc" || { cat out.txt; fail "the long run ended by itself before SIG$sig"; }
  kill -0 $pid 2> /dev/null || fail "the long run ended by itself before SIG$sig"
  kill -$sig $pid
  end_of $pid
  [ $rc -eq 255 ] || { cat out.txt; fail "SIG$sig during a /X6 run: exit status $rc, not 255"; }
done
echo "ok"
