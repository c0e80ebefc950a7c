#!/usr/bin/env bash
# Builds the suites whose code under test runs threads of its own (the cursor thread, the sound
# update thread, the file managers' index builders, the memory pools) with ThreadSanitizer in a
# tree of their own, and runs them side by side. A data race
# or a lock-order inversion fails the run with both threads' stacks.
# TQ5_TSAN_BUILD sets the tree (default build/tsan); --build-only stops after the build (the
# test command builds it while the other tests run); other arguments go to every suite (a
# --gtest_filter, say).
set -euo pipefail
cd "$(dirname "$0")/.."
export CCACHE_BASEDIR="$PWD"
export CCACHE_NOHASHDIR=1
# Compiled headers are cached only with these (see scripts/test.sh).
export CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
build=${TQ5_TSAN_BUILD:-build/tsan}
suites=(display audio core storage)
# Optimised: the sanitizer slows each memory access several times over, and the suites' own
# checks are what is run, not a debugger. Warnings are the sanitized build's to fail on: GCC's
# optimiser warns here of overflows it cannot rule out on paths that never run.
# File by file, not in batches (TQ5_UNITY_BUILD): built in batches, the display suite crashed at
# start, in a multi-versioned function's resolver that runs while the program is relocated,
# before the sanitizer's runtime is set up.
# A report needs files and lines, not variables: line tables compile faster (TQ5_LINE_TABLES).
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTQ5_TSAN=ON \
      -DTQ5_WERROR=OFF -DTQ5_TESTS=ON -DTQ5_UNITY_BUILD=OFF -DTQ5_LINE_TABLES=ON >"$build.configure.log" 2>&1 ||
    { cat "$build.configure.log"; exit 1; }
cmake --build "$build" --target "${suites[@]/#/test_}"
[ "${1:-}" = --build-only ] && exit 0
# Every report fails the run, but those scripts/tsan.supp accepts with its reasons; the second
# stack of an inversion shows where the other order was taken.
export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$PWD/scripts/tsan.supp ${TSAN_OPTIONS:-}"
mkdir -p "$build/logs"
pids=()
for suite in "${suites[@]}"; do
    "$build/tests/test_$suite" --gtest_brief=1 "$@" >"$build/logs/$suite.log" 2>&1 &
    pids+=("$suite:$!")
done
failed=()
for entry in "${pids[@]}"; do
    suite=${entry%%:*}
    if ! wait "${entry#*:}"; then
        failed+=("$suite")
        echo "--- test_$suite failed under ThreadSanitizer; the end of its log:"
        tail -n 120 "$build/logs/$suite.log"
    fi
done
if ((${#failed[@]} > 0)); then
    echo "failed under ThreadSanitizer: ${failed[*]}"
    exit 1
fi
echo "the threaded suites passed under ThreadSanitizer: ${suites[*]}"
