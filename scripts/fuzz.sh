#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for a bounded time on its seed corpus.
# TQ5_FUZZ_SECONDS sets the time per target (default 10).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
shopt -s nullglob
targets=(fuzz/*.cpp)
if ((${#targets[@]} == 0)); then
    echo "no fuzz targets"
    exit 0
fi
export CCACHE_BASEDIR="$PWD"
build=${TQ5_FUZZ_BUILD:-build/fuzz}
CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DTQ5_FUZZ=ON -DTQ5_TESTS=OFF
cmake --build "$build"
seconds=${TQ5_FUZZ_SECONDS:-10}
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
# A target's own sanitizer defaults (a target may turn leak checks off) must not be overridden
# by options meant for the unit tests.
unset ASAN_OPTIONS LSAN_OPTIONS
for src in "${targets[@]}"; do
    name=$(basename "$src" .cpp)
    corpus="$build/corpus/$name"
    mkdir -p "$corpus"
    seeds=()
    [ -d "fuzz/seeds/$name" ] && seeds=("fuzz/seeds/$name")
    echo "fuzzing $name for ${seconds}s"
    "$build/fuzz/fuzz_$name" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
        -max_len=65536 -print_final_stats=1 "$corpus" "${seeds[@]}" 2>&1 | tail -n 12
done
