#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for a bounded time on its seed corpus.
# Each target first replays, one run each, its seeds and the inputs that once failed it
# (fuzz/regressions/<target>/), so a fixed crash or hang stays fixed even when the fuzzing never
# finds its way back to it; the replay's time comes out of the target's share, so the phase
# takes no longer for it. The phase as a whole gets about two and a half minutes: each target's
# share is that times the cores over the targets, between 3 and 9 seconds, so a 2-core machine
# is not kept for eight minutes. TQ5_FUZZ_SECONDS sets the time per target instead;
# --build-only stops after the build.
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
# Compiled headers are cached only with these (see scripts/test.sh).
export CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
build=${TQ5_FUZZ_BUILD:-build/fuzz}
# The libraries compile in batches of files (cmake/Tq5.cmake), as in the test command's tree:
# built file by file, this tree was the test command's largest cold build after the tests' own,
# and it competes with the tests for their cores.
CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DTQ5_FUZZ=ON -DTQ5_TESTS=OFF -DTQ5_UNITY_BUILD=ON
# The fuzz targets and what they link, not the program, the data tools and the demo's data,
# which no target reads.
names=("${targets[@]#fuzz/}")
names=("${names[@]%.cpp}")
cmake --build "$build" --target "${names[@]/#/fuzz_}"
[ "${1:-}" = --build-only ] && exit 0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
# A target's own sanitizer defaults (a target may turn leak checks off) must not be overridden
# by options meant for the unit tests.
unset ASAN_OPTIONS LSAN_OPTIONS
# Each target runs on one core: as many run at once as there are cores, each into its own log.
# When a target ends its last lines are printed (all of them when it failed, for the trace),
# and any failure fails the run once all have ended.
jobs=${TQ5_FUZZ_JOBS:-$(nproc)}
if [ -n "${TQ5_FUZZ_SECONDS:-}" ]; then
    seconds=$TQ5_FUZZ_SECONDS
else
    seconds=$((150 * jobs / ${#targets[@]}))
    ((seconds >= 3)) || seconds=3
    ((seconds <= 9)) || seconds=9
fi
mkdir -p "$build/logs"
# Absolute: a target may change its working folder, and a crash input is written from there.
logs=$(cd "$build/logs" && pwd)
# Each run's failures only: a list left from an earlier run would name targets that passed now.
rm -f "$logs/failed"
run_target() {
    local name=$1 corpus="$build/corpus/$1" seeds=()
    mkdir -p "$corpus"
    [ -d "fuzz/seeds/$name" ] && seeds=("fuzz/seeds/$name")
    # A crash input goes beside the target's log, where the summary finds it, not into the
    # folder the script was started from.
    rm -f "$logs/$name".artifact-*
    local status=0 started=$SECONDS replay=() dir
    for dir in "fuzz/seeds/$name" "fuzz/regressions/$name"; do
        [ -d "$dir" ] && replay+=("$dir"/*)
    done
    # Files, not folders: libFuzzer runs each once and stops.
    if ((${#replay[@]} > 0)); then
        "$build/fuzz/fuzz_$name" -timeout=10 -rss_limit_mb=2048 \
            -artifact_prefix="$logs/$name.artifact-" "${replay[@]}" >"$logs/$name.log" 2>&1 ||
            status=$?
    fi
    local left=$((seconds - (SECONDS - started)))
    ((left >= 1)) || left=1
    if ((status == 0)); then
        "$build/fuzz/fuzz_$name" -max_total_time="$left" -timeout=10 -rss_limit_mb=2048 \
            -max_len=65536 -print_final_stats=1 -artifact_prefix="$logs/$name.artifact-" \
            "$corpus" "${seeds[@]}" >>"$logs/$name.log" 2>&1 || status=$?
    fi
    local lines=12
    ((status == 0)) || lines=400
    {
        echo "fuzzing $name: ${#replay[@]} inputs replayed, then ${left}s (exit $status)"
        tail -n "$lines" "$logs/$name.log"
    } | flock "$logs/.lock" cat
    ((status == 0)) && return 0
    echo "$name $status" | flock "$logs/.lock" tee -a "$logs/failed" >/dev/null
    # Not the target's own status: an exit status of 255 would make xargs stop starting targets.
    return 1
}
# The lines that say what failed and with which input: a CI log cut to its tail still shows them.
summarise_failure() {
    local name=$1 status=$2 log="$logs/$1.log"
    echo "--- fuzz_$name failed (exit $status); its whole log: $log"
    # The sanitizer's and libFuzzer's verdicts, where the input went, and after each verdict the
    # first frames of the program's own (not the fuzzer's, the sanitizer's or the C library's).
    awk '
        /ERROR: |SUMMARY: |runtime error: |^(READ|WRITE) of size|(Direct|Indirect) leak of|Test unit written to|^MS: / {
            if (++shown > 24) { frames = 0; next }
            print "    " $0
            if (/ERROR: |runtime error: |leak of/) frames = 6
            next
        }
        frames > 0 && /^ *#[0-9]+ / &&
            !/ in (__sanitizer|__asan|__lsan|__ubsan|__interceptor|fuzzer::|malloc|calloc|realloc|operator (new|delete)|raise|abort|main|_start|__libc|__pthread)|libc\.so|compiler-rt|sysdeps\/|nptl\/|csu\/|include\/c\+\+\// {
            print "    " $0
            frames--
        }
    ' "$log"
    local artifact
    for artifact in "$logs/$name".artifact-*; do
        [ -f "$artifact" ] || continue
        local bytes
        bytes=$(stat -c %s "$artifact")
        echo "    input $(basename "$artifact"): $bytes bytes"
        if ((bytes <= 4096)); then
            echo "    base64: $(base64 -w0 "$artifact")"
        fi
    done
    # A failure with none of the lines above (a target that would not start): its last lines.
    if ! grep -qE 'ERROR: |SUMMARY: |runtime error: ' "$log"; then
        tail -n 8 "$log" | sed 's/^/    /'
    fi
}
export -f run_target
export build seconds logs
failed=0
for src in "${targets[@]}"; do basename "$src" .cpp; done |
    xargs -P "$jobs" -I{} bash -c 'run_target "$1"' _ {} || failed=1
if [ -s "$logs/failed" ]; then
    echo "a fuzz target failed: see the logs above; in short:"
    while read -r name status; do summarise_failure "$name" "$status"; done <"$logs/failed"
    echo "failed fuzz targets: $(cut -d' ' -f1 "$logs/failed" | tr '\n' ' ')"
    exit 1
fi
if ((failed)); then
    echo "a fuzz target failed: see the logs above"
    exit 1
fi
