#!/usr/bin/env bash
# The window title as the window system reads it, with the shipped definitions and every check off: English
# with the message file in the current folder, Japanese without it. Needs Xvfb (skipped without it).
set -u
morvex=$1
source_dir=$3
command -v xvfb-run > /dev/null && command -v xdotool > /dev/null || {
  echo "SKIP: no Xvfb or xdotool"
  exit 77
}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
fail() { echo "FAIL: $*"; exit 1; }
cp "$source_dir"/examples/*.ttl "$source_dir"/examples/*.ctl "$source_dir"/examples/*.mtl "$source_dir"/examples/*.atl .
printf '[Define]\nINTERFERENCE=NO\nARBOR CHECK=NO\nHEIGHT CHECK=NO\nCHIP-W CHECK=NO\n' > checks.ini

# The title of the program's main window, read from the window system while it runs, once it matches the
# extended regular expression (the program's arguments follow it): xdotool waits for a window whose title
# matches; the minute of the timeout only ends a run whose title never comes.
title_of_run() {
  xvfb-run -a -s "-screen 0 1024x768x24" bash -c '
    env -u QT_QPA_PLATFORM "$1" "${@:3}" > /dev/null 2>&1 &
    pid=$!
    id=$(timeout 60 xdotool search --sync --name "$2" | head -1)
    [ -n "$id" ] && xdotool getwindowname "$id"
    kill -TERM $pid 2> /dev/null
    wait $pid 2> /dev/null' _ "$morvex" "$@"
}
checks_shown='[-][NYSOC]{4}$'

cp "$source_dir/resources/morvex.mes" .
got=$(title_of_run "$checks_shown" "$work/checks.ini")
[ "$got" = "VOZEV VM-3 - Not Selected(atc,zidid,vozev) Check-NNNN" ] || fail "English title: '$got'"
# A program and a workpiece named on the command line: the title names the program.
printf 'G90G00X0.Y0.Z5.\nM30\n' > prog.nc
got=$(title_of_run "prog\\.nc" "$work/checks.ini" '/D(10,10,0,0,0,-10)' prog.nc)
case "$got" in *" - prog.nc(atc,zidid,vozev) "*) ;; *) fail "title after the command line: '$got'" ;; esac
rm morvex.mes
got=$(title_of_run "$checks_shown" "$work/checks.ini")
[ "$got" = "VOZEV VM-3 - NCデータ未選択(atc,zidid,vozev) 干渉チェック-NNNN" ] || fail "Japanese title: '$got'"
echo "window titles ok"
