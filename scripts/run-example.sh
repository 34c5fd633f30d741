#!/usr/bin/env bash
# Installs what is missing, builds the program and starts it on the bundled example.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh release
cd build/release
exec ./morvex "$@"
