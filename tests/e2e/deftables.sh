#!/usr/bin/env bash
# The definition-table printer reads the shipped tool, holder, controller and machine files beside the program.
# Called as: deftables.sh <morvex binary> <build dir> <source dir> <shared data dir>
set -euo pipefail
build=$(cd "$2" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$build"/atc.ttl "$build"/*.atl "$build"/zidid.ctl "$build"/vozev.mtl "$work"/
cd "$work"
out=$("$build"/tools/deftables missing.ini)
fail() { echo "deftables: $1"; echo "$out"; exit 1; }
grep -q '^Tool file: .*atc.ttl (read)$' <<<"$out" || fail "tool file not read"
grep -q '^Default holder file: .*bt30_er20.atl (read)$' <<<"$out" || fail "default holder not read"
grep -q '^T1 flat "D6 flat end mill": D 6 ' <<<"$out" || fail "pocket 1 is not the D6 flat"
[ "$(grep -c '^T[0-9]* ' <<<"$out")" -eq 10 ] || fail "not ten tools"
grep -q '^Controller file: .*zidid.ctl (read)$' <<<"$out" || fail "controller file not read"
grep -q '^D01 3, 0$' <<<"$out" || fail "D01 missing"
grep -q '^G55 (100, 0, 0)$' <<<"$out" || fail "G55 missing"
grep -q '^Machine file: .*vozev.mtl (read)$' <<<"$out" || fail "machine file not read"
grep -q 'Maximum feedrate X 10000 Y 10000 Z 8000' <<<"$out" || fail "feedrates"
rm vozev.mtl
out=$("$build"/tools/deftables missing.ini)
grep -q '^Machine file: .*vozev.mtl (not found)$' <<<"$out" || fail "missing machine file not reported"
echo "deftables: ok"
