#!/usr/bin/env bash
# The window title as the window system reads it, with the shipped definitions and every check off: English
# with the message file in the current folder, Japanese without it. Needs Xvfb (skipped without it).
set -u
morvex=$1
source_dir=$3
command -v xvfb-run > /dev/null && command -v xprop > /dev/null && command -v xwininfo > /dev/null || {
  echo "SKIP: no Xvfb"
  exit 0
}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
fail() { echo "FAIL: $*"; exit 1; }
cp "$source_dir"/examples/*.ttl "$source_dir"/examples/*.ctl "$source_dir"/examples/*.mtl "$source_dir"/examples/*.atl .
printf '[Define]\nINTERFERENCE=NO\nARBOR CHECK=NO\nHEIGHT CHECK=NO\nCHIP-W CHECK=NO\n' > checks.ini

# The title of the program's main window, read from the window system while it runs, once it matches the
# pattern (the program's arguments follow the pattern). The look ends as soon as it matches; the bound of a
# minute only ends a run whose title never comes, also on a machine loaded by a parallel test run.
title_of_run() {
  xvfb-run -a -s "-screen 0 1024x768x24" bash -c '
    env -u QT_QPA_PLATFORM "$1" "${@:3}" > /dev/null 2>&1 &
    pid=$!
    for i in $(seq 300); do
      id=$(xwininfo -root -tree | grep -i "(\"morvex\" \"morvex\")" | grep -o "0x[0-9a-f]*" | head -1)
      [ -n "$id" ] && title=$(xprop -id "$id" _NET_WM_NAME | sed -n "s/^_NET_WM_NAME(UTF8_STRING) = \"\(.*\)\"$/\1/p")
      case "$title" in $2) break ;; esac
      sleep 0.2
    done
    kill -TERM $pid 2> /dev/null
    wait $pid 2> /dev/null
    printf "%s\n" "$title"' _ "$morvex" "$@"
}
checks_shown='*-[NYSOC][NYSOC][NYSOC][NYSOC]'

cp "$source_dir/resources/morvex.mes" .
got=$(title_of_run "$checks_shown" "$work/checks.ini")
[ "$got" = "VOZEV VM-3 - Not Selected(atc,zidid,vozev) Check-NNNN" ] || fail "English title: '$got'"
# A program and a workpiece named on the command line: the title names the program.
printf 'G90G00X0.Y0.Z5.\nM30\n' > prog.nc
got=$(title_of_run "*prog.nc*" "$work/checks.ini" '/D(10,10,0,0,0,-10)' prog.nc)
case "$got" in *" - prog.nc(atc,zidid,vozev) "*) ;; *) fail "title after the command line: '$got'" ;; esac
rm morvex.mes
got=$(title_of_run "$checks_shown" "$work/checks.ini")
[ "$got" = "VOZEV VM-3 - NCデータ未選択(atc,zidid,vozev) 干渉チェック-NNNN" ] || fail "Japanese title: '$got'"
echo "window titles ok"
