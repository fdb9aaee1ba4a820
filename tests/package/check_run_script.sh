#!/usr/bin/env bash
# scripts/run.sh builds the program target alone and starts the launcher beside it.
# Runs copies of the scripts with a recording cmake first on the PATH and a stand-in
# for the package installer, so nothing is installed or built for real.
# Usage: check_run_script.sh <source folder>
set -euo pipefail
src=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/tree/scripts" "$work/bin" "$work/build/src"
cp "$src/scripts/run.sh" "$src/scripts/build.sh" "$work/tree/scripts/"
printf '#!/bin/sh\nexit 0\n' >"$work/tree/scripts/deps.sh"
printf '#!/bin/sh\necho "$*" >>"%s/cmake.log"\n' "$work" >"$work/bin/cmake"
printf '#!/bin/sh\necho started >"%s/started"\n' "$work" >"$work/build/src/quenlark-launch"
chmod +x "$work/tree/scripts/deps.sh" "$work/bin/cmake" "$work/build/src/quenlark-launch"

PATH="$work/bin:$PATH" QUENLARK_BUILD_DIR="$work/build" bash "$work/tree/scripts/run.sh"

fail() { echo "FAIL: $*" >&2; echo "cmake was called as:" >&2; cat "$work/cmake.log" >&2; exit 1; }
[ -f "$work/started" ] || fail "the launcher was not started"
builds=$(grep -c -- '--build' "$work/cmake.log" || true)
[ "$builds" = 1 ] || fail "expected one build, saw $builds"
grep -- '--build' "$work/cmake.log" | grep -q -- '--target quenlark$' || fail "the build is not limited to the program target"
[ "$(grep -- '--build' "$work/cmake.log" | grep -o -- '--target' | wc -l)" = 1 ] || fail "more than one target is built"

# build.sh alone still builds everything.
: >"$work/cmake.log"
PATH="$work/bin:$PATH" QUENLARK_BUILD_DIR="$work/build" bash "$work/tree/scripts/build.sh"
grep -- '--build' "$work/cmake.log" | grep -q -- '--target' && fail "build.sh alone must build every target"
echo "run.sh builds the program target alone"
