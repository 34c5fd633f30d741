#!/usr/bin/env bash
# Installs what is missing, builds the program and machines the bundled example (examples/demo.nc: a pocket,
# a circular groove and four drilled holes on a 100 x 100 x 30 block with the shipped tools, controller and
# machine). With a display the window opens and shows the cut part; without one the same job runs in batch
# mode and writes the cut workpiece as DMF and as STL.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh release
root=$PWD
out="$root/build/example"
mkdir -p "$out"
cd "$out"
# The message file selects the English texts and supplies the English menu captions.
cp "$root/resources/morvex.mes" morvex.mes
box='/D(100,100,30,0,0,0)'
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  exec "$root/build/release/morvex" -X4 "$box" "$root/examples/demo.nc" "$@"
fi
"$root/build/release/morvex" -X6 "$box" "$root/examples/demo.nc" -O demo.dmf "$@"
"$root/build/release/morvex" -D demo.dmf -O demo.stl
echo "No display: the example was machined in batch mode."
echo "  cut workpiece: $out/demo.dmf"
echo "  as STL:        $out/demo.stl"
echo "  log:           $out/morvex.log"
