#!/usr/bin/env bash
# Sets up a fresh machine, builds the tests with the sanitizers and runs them, then the threaded
# suites under ThreadSanitizer and the fuzz smoke runs. Each phase prints its wall time, so a
# slow run shows where its time went.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/phase_time.sh
disk_report
bash scripts/deps.sh
phase_done deps
# python3 may be a version manager's shim: a shell script that starts a score of shells and
# helpers per call, a good part of a window check's time, which calls it hundreds of times. The
# checks get the interpreter it resolves to, under the same name, first in their PATH.
if python=$(python3 -c 'import sys; print(sys.executable)' 2>/dev/null) && [ -x "$python" ]; then
    mkdir -p build/python
    ln -sf "$python" build/python/python3
    export PATH="$PWD/build/python:$PATH"
fi
export CCACHE_BASEDIR="$PWD"
# Debug objects would otherwise be cached per folder: a fresh clone elsewhere rebuilt them all.
export CCACHE_NOHASHDIR=1
# A miss takes the compiler's own dependency list instead of running the preprocessor first:
# a cold build of the engine's core took 39 % less processor time this way.
export CCACHE_DEPEND=1
# The large targets compile the common headers once (cmake/Tq5.cmake): the cache keeps that
# compiled header and the files that read it only when told that they may (the header's own
# time stamp is always new, and its macros are what its flags make them).
export CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
# The test and fuzz trees together pass ccache's default 5 GB: a smaller cache would evict the
# first tree's objects while the second builds, and the next run would compile both again.
export CCACHE_MAXSIZE=${CCACHE_MAXSIZE:-30G}
build=${TQ5_TEST_BUILD:-build/test}
# The large targets compile in batches of files (cmake/Tq5.cmake): a cold build on two cores
# otherwise took most of the run's time.
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTQ5_SANITIZE=ON -DTQ5_WERROR=ON \
      -DTQ5_TESTS=ON -DTQ5_LINE_TABLES=ON -DTQ5_UNITY_BUILD=ON
phase_done configure
cmake --build "$build"
phase_done build
echo "   the test build takes $(du -sh "$build" | cut -f1)"
# The fuzz targets, then the threaded suites under ThreadSanitizer, build in trees of their own
# while the tests run, at the lowest priority: they take only the cores the tests leave idle
# (the serial suite, the last long shares).
fuzz_build_log="$build/fuzz_build.log"
tsan_build_log="$build/tsan_build.log"
# In a process group of its own, so a failing test phase can end the whole build with it.
setsid -w nice -n 19 bash -c 'bash scripts/fuzz.sh --build-only >"$1" 2>&1 || exit 1
                              bash scripts/tsan.sh --build-only >"$2" 2>&1 || exit 2' \
    _ "$fuzz_build_log" "$tsan_build_log" &
side_builds=$!
# The batches hide a file that leans on what an earlier file of its batch included, which the
# default build (file by file) then fails on: each file changed since the branch left "main"
# (on "main", since the commit before) is parsed alone, and each changed header, beside the
# tests at the lowest priority (scripts/compile_alone.py; a few seconds a file).
alone_log="$build/compile_alone.log"
setsid -w nice -n 19 python3 scripts/compile_alone.py "$build" -j "$(nproc)" >"$alone_log" 2>&1 &
alone=$!
trap 'kill -- -"$side_builds" -"$alone" 2>/dev/null || true' EXIT
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
# A suite that fails is run once more, so one flaky death test under load cannot fail a run;
# a real fault fails twice.
ctest_status=0
ctest --test-dir "$build" --output-on-failure -j "$(nproc)" --repeat until-pass:2 "$@" |
    tee "$build/ctest.log" || ctest_status=$?
# The entries that set the phase's length, for whoever has to make it shorter.
echo "the slowest ten test entries (wall seconds):"
sed -n -E 's/.*Test +#[0-9]+: ([^ ]+) .* ([0-9.]+) sec$/\2 \1/p' "$build/ctest.log" |
    sort -rn | head -n 10 | sed 's/^/   /'
# A test that passed only at its second run is flaky: the run goes on, but it is named, so that
# it is seen and mended rather than hidden by the retry.
retried=$(awk '/Test +#[0-9]+: / {
                   name = $0; sub(/.*Test +#[0-9]+: /, "", name); sub(/ .*/, "", name)
                   if ($0 ~ /\*\*\*|Failed|Timeout|Exception/) failed[name] = 1
                   else if ($0 ~ / Passed /) passed[name] = 1
               }
               END { for (n in failed) if (n in passed) print n }' "$build/ctest.log" | sort)
if [ -n "$retried" ]; then
    echo "passed only on the retry (flaky; mend them):"
    sed 's/^/   /' <<<"$retried"
else
    echo "no test needed its retry"
fi
((ctest_status == 0)) || exit "$ctest_status"
phase_done ctest
# A test must not depend on what ran before it: the quick suites run again three times in a
# shuffled order (the slow ones would add minutes for little), side by side, while the side
# builds finish.
shuffled=()
for suite in platform core script display savegame; do
    "$build/tests/test_$suite" --gtest_repeat=3 --gtest_shuffle --gtest_brief=1 \
        >"$build/shuffled_$suite.log" 2>&1 &
    shuffled+=("$suite:$!")
done
side_status=0
wait "$side_builds" || side_status=$?
alone_status=0
wait "$alone" || alone_status=$?
trap - EXIT
tail -n 1 "$alone_log"
if ((alone_status != 0)); then
    cat "$alone_log"
    exit 1
fi
case $side_status in
0) ;;
1)
    echo "the fuzz build failed:"
    tail -n 200 "$fuzz_build_log"
    ;;
*)
    echo "the ThreadSanitizer build failed:"
    tail -n 200 "$tsan_build_log"
    ;;
esac
# The threaded suites under ThreadSanitizer: their build is done, so this only runs them.
tsan_failed=0
if ((side_status == 0)); then
    bash scripts/tsan.sh >"$build/tsan.log" 2>&1 || tsan_failed=1
    tail -n 1 "$build/tsan.log"
fi
shuffle_failed=0
for entry in "${shuffled[@]}"; do
    suite=${entry%%:*}
    if ! wait "${entry#*:}"; then
        echo "test_$suite failed in a shuffled order:"
        cat "$build/shuffled_$suite.log"
        shuffle_failed=1
    fi
done
if ((tsan_failed)); then
    cat "$build/tsan.log"
    exit 1
fi
((side_status == 0 && shuffle_failed == 0)) || exit 1
echo "the quick suites passed three times each in shuffled orders"
echo "   the fuzz build takes $(du -sh "${TQ5_FUZZ_BUILD:-build/fuzz}" | cut -f1)," \
     "the ThreadSanitizer build $(du -sh "${TQ5_TSAN_BUILD:-build/tsan}" | cut -f1)"
phase_done "shuffled, the side builds' rest and ThreadSanitizer"
bash scripts/fuzz.sh
phase_done "fuzz run"
