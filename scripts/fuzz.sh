#!/usr/bin/env bash
# The libFuzzer stage (CTest test fuzz_libfuzzer): builds the fuzz targets with clang's
# libFuzzer, under the address and undefined-behaviour sanitizers, into build-fuzz/ (or
# $QUENLARK_FUZZ_BUILD_DIR), and runs each for a fixed number of inputs from its seeds
# (QUENLARK_FUZZ_RUNS, 3000 by default). A failed build, a crash, a broken property or a
# sanitizer report fails the stage. Where clang or its libFuzzer is missing it exits 77
# (skipped) and says why; the randomised drivers that the ordinary build links to the
# same targets still run. scripts/deps.sh test installs clang and its libFuzzer.
# Usage: scripts/fuzz.sh [SOURCE_FOLDER]
set -euo pipefail
top=$(cd "${1:-$(dirname "$0")/..}" && pwd)
build=${QUENLARK_FUZZ_BUILD_DIR:-$top/build-fuzz}
skip=77

cxx=${QUENLARK_FUZZ_CXX:-clang++}
if ! command -v "$cxx" >/dev/null; then
    echo "SKIPPED: no $cxx here (Debian's package clang); only the randomised fuzz drivers run"
    exit $skip
fi
# clang without its libFuzzer runtime compiles but cannot link -fsanitize=fuzzer.
probe=$(mktemp -d "${TMPDIR:-/tmp}/quenlark-fuzz-probe.XXXXXX")
trap 'rm -rf "$probe"' EXIT
cat >"$probe/probe.cpp" <<'CPP'
#include <cstddef>
#include <cstdint>
extern "C" int LLVMFuzzerTestOneInput(const uint8_t*, size_t) { return 0; }
CPP
if ! "$cxx" -fsanitize=fuzzer,address,undefined "$probe/probe.cpp" -o "$probe/probe" >"$probe/probe.log" 2>&1; then
    echo "SKIPPED: $cxx cannot link a libFuzzer program with the sanitizers (Debian's package libclang-rt-14-dev); only the randomised fuzz drivers run:"
    tail -n 5 "$probe/probe.log" | sed 's/^/  /'
    exit $skip
fi

mkdir -p "$build"
targets=(fuzz_record_file fuzz_text_decoder fuzz_sealed_header fuzz_journal fuzz_location_file)
echo "Building the libFuzzer targets in $build"
if ! CXX=$cxx cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DQUENLARK_SANITIZE=ON -DQUENLARK_BUILD_FUZZ=ON -DQUENLARK_BUILD_TESTS=OFF \
        -DQUENLARK_BUILD_BENCH=OFF -DQUENLARK_FUZZ_RUNS="${QUENLARK_FUZZ_RUNS:-3000}" >"$build/build.log" 2>&1 \
    || ! cmake --build "$build" --parallel "$(nproc 2>/dev/null || echo 2)" --target "${targets[@]}" >>"$build/build.log" 2>&1; then
    echo "FAILED: the libFuzzer build failed (full log: $build/build.log):"
    tail -n 30 "$build/build.log" | sed 's/^/  /'
    exit 1
fi

log="$build/fuzz-run.log"
status=0
(cd "$build" && ctest -L fuzz -V >"$log" 2>&1) || status=$?
# libFuzzer ends each run with "Done N runs in S second(s)".
grep -E 'Done [0-9]+ runs|Test +#[0-9]+: fuzz_' "$log" || true
if [ "$status" -ne 0 ]; then
    echo "FAILED: a fuzz target failed (full log: $log)"
    # The output of each failed target (its lines carry its test number), without
    # libFuzzer's progress lines: the crash, the broken property or the sanitizer report.
    failed=$(sed -n '/The following tests FAILED/,$p' "$log" | sed -nE 's/^[[:space:]]+([0-9]+) - .*/\1/p')
    [ -n "$failed" ] || tail -n 30 "$log" | sed 's/^/  /'
    for n in $failed; do
        grep "^$n: " "$log" | grep -v "^$n: #" | tail -n 60 | sed 's/^/  /'
    done
    exit 1
fi
