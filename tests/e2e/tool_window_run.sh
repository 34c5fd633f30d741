#!/usr/bin/env bash
# The bundled example cut in the window with the tool window open, the tool and the path drawn and the tool
# window repainted throughout, gives the same workpiece as the batch run without display: painting never
# changes the cut. Needs Xvfb, xdotool and inotifywait (skipped without them).
set -u
morvex=$1
source_dir=$3
for tool in xvfb-run xdotool inotifywait; do
  command -v $tool > /dev/null || {
    echo "SKIP: no $tool"
    exit 77
  }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
fail() { echo "FAIL: $*"; exit 1; }
cp "$source_dir"/examples/* .
cp "$source_dir/resources/morvex.mes" .
# The example's settings with the tool, the path and its points shown and the tool window open.
sed -e 's/^PITCH(WORK)=.*/PITCH(WORK)=0.5/' -e 's/^PITCH(MOVE)=.*/PITCH(MOVE)=0.5/' \
  -e 's/^\[Define\]$/[Define]\nTOOL DISPLAY=ON\nPATH(START)=YES\nCONSTRUCTION POINT=ON/' \
  -e 's/^\[Save\]$/[Save]\nVIEW_T=1/' morvex.ini > run.ini
box='/D(100,100,30,0,0,0)'

"$morvex" "$PWD/run.ini" -X6 "$box" demo.nc -O batch.dmf > /dev/null 2>&1 || fail "batch run"
[ -s batch.dmf ] || fail "no batch output"

# The window run writes its output once the run has ended; the tool window is hidden and shown again while
# it runs (each time a full repaint of its sketches), until the output is in place (written under another
# name and renamed).
xvfb-run -a -s "-screen 0 1280x1024x24" bash -c '
  morvex=$1
  coproc watch { exec inotifywait -m -e close_write -e moved_to --format "%f" . 2>&1; }
  while read -r line <&"${watch[0]}"; do [ "$line" = "Watches established." ] && break; done
  env -u QT_QPA_PLATFORM "$morvex" "$PWD/run.ini" -X2 "$2" demo.nc -O window.dmf > /dev/null 2>&1 &
  pid=$!
  id=$(timeout 60 xdotool search --sync --name " in .*atc\.ttl" | head -1)
  (
    while [ -n "$id" ] && kill -0 $pid 2> /dev/null; do
      xdotool windowunmap --sync "$id" 2> /dev/null
      xdotool windowmap --sync "$id" 2> /dev/null
    done
  ) &
  flipper=$!
  while read -r name <&"${watch[0]}"; do [ "$name" = window.dmf ] && break; done
  kill -TERM $pid 2> /dev/null
  wait $pid 2> /dev/null
  kill $flipper 2> /dev/null
  wait $flipper 2> /dev/null
  [ -n "$id" ] || echo "no tool window" > no_tool_window' _ "$morvex" "$box"
[ -e no_tool_window ] && fail "the tool window did not open"
[ -s window.dmf ] || fail "no output of the window run"
cmp -s batch.dmf window.dmf || fail "the window run cut differently"
echo "window run with the tool window ok"
