# Sourced by scripts/test.sh. Builds the fuzz targets with clang's libFuzzer, under the
# address and undefined-behaviour sanitizers, into build-fuzz/ (or
# $QUENLARK_FUZZ_BUILD_DIR), and runs each for a fixed number of inputs from its seeds
# (QUENLARK_FUZZ_RUNS, 3000 by default). A crash, a broken property or a sanitizer report
# fails the test run. Where clang or its libFuzzer cannot be had, the randomised drivers
# that the ordinary build links to the same targets still run under CTest.

fuzz_prepare() {
    local top build packages=(clang libclang-rt-14-dev)
    top=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
    build=${QUENLARK_FUZZ_BUILD_DIR:-$top/build-fuzz}
    if ! install_missing_packages "${packages[@]}" >/dev/null 2>&1; then
        echo "fuzz.sh: cannot install ${missing_packages[*]} (only the randomised fuzz drivers run)"
        return 0
    fi
    if ! command -v clang++ >/dev/null; then
        echo "fuzz.sh: no clang++ (only the randomised fuzz drivers run)"
        return 0
    fi
    mkdir -p "$build"
    local targets=(fuzz_record_file fuzz_text_decoder fuzz_sealed_header fuzz_journal fuzz_location_file)
    echo "fuzz.sh: building the libFuzzer targets in $build"
    if ! CXX=clang++ cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
            -DQUENLARK_SANITIZE=ON -DQUENLARK_BUILD_FUZZ=ON -DQUENLARK_BUILD_TESTS=OFF \
            -DQUENLARK_BUILD_BENCH=OFF -DQUENLARK_FUZZ_RUNS="${QUENLARK_FUZZ_RUNS:-3000}" >"$build/build.log" 2>&1 \
        || ! cmake --build "$build" --target "${targets[@]}" >>"$build/build.log" 2>&1; then
        echo "fuzz.sh: the libFuzzer build failed:"
        tail -n 30 "$build/build.log" | sed 's/^/  /'
        return 1
    fi
    local log="$build/fuzz-run.log"
    if ! (cd "$build" && ctest -L fuzz -V >"$log" 2>&1); then
        echo "fuzz.sh: a fuzz target failed:"
        grep -v '^[0-9]*: #' "$log" | tail -n 60 | sed 's/^/  /'
        return 1
    fi
    # libFuzzer ends each run with "Done N runs in S second(s)".
    grep -E 'Done [0-9]+ runs|Test +#[0-9]+: fuzz_' "$log" | sed 's/^/fuzz.sh: /'
}

fuzz_prepare
