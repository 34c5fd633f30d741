# Sourced by the batch end-to-end scripts, which are called as: script <morvex> <build dir> <source dir>
# <shared data dir>. Gives $morvex, $build and $dump (tools/dmfdump), a process with no display at all, a fresh
# work folder (the current folder, removed at exit) holding the English message file, and fail().
set -u
morvex=$1
build=$2
dump="$build/tools/dmfdump"
unset DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM
work=$(mktemp -d)
trap 'chmod -R u+w "$work"; rm -rf "$work"' EXIT
cd "$work" || exit 1
: > morvex.mes
fail() { echo "FAIL: $*"; exit 1; }
