#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for a bounded time on its seed corpus.
# TQ5_FUZZ_SECONDS sets the time per target (default 10); --build-only stops after the build.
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
# Objects with debug information are otherwise cached per folder: a fresh clone rebuilt them all.
export CCACHE_NOHASHDIR=1
build=${TQ5_FUZZ_BUILD:-build/fuzz}
CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DTQ5_FUZZ=ON -DTQ5_TESTS=OFF
cmake --build "$build"
[ "${1:-}" = --build-only ] && exit 0
seconds=${TQ5_FUZZ_SECONDS:-10}
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
# A target's own sanitizer defaults (a target may turn leak checks off) must not be overridden
# by options meant for the unit tests.
unset ASAN_OPTIONS LSAN_OPTIONS
# Each target runs on one core: as many run at once as there are cores, each into its own log.
# When a target ends its last lines are printed (all of them when it failed, for the trace),
# and any failure fails the run once all have ended.
jobs=${TQ5_FUZZ_JOBS:-$(nproc)}
logs="$build/logs"
mkdir -p "$logs"
run_target() {
    local name=$1 corpus="$build/corpus/$1" seeds=()
    mkdir -p "$corpus"
    [ -d "fuzz/seeds/$name" ] && seeds=("fuzz/seeds/$name")
    local status=0
    "$build/fuzz/fuzz_$name" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
        -max_len=65536 -print_final_stats=1 "$corpus" "${seeds[@]}" >"$logs/$name.log" 2>&1 ||
        status=$?
    local lines=12
    ((status == 0)) || lines=400
    { echo "fuzzing $name for ${seconds}s (exit $status)"; tail -n "$lines" "$logs/$name.log"; } |
        flock "$logs/.lock" cat
    return "$status"
}
export -f run_target
export build seconds logs
failed=0
for src in "${targets[@]}"; do basename "$src" .cpp; done |
    xargs -P "$jobs" -I{} bash -c 'run_target "$1"' _ {} || failed=1
if ((failed)); then
    echo "a fuzz target failed: see the logs above"
    exit 1
fi
