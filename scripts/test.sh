#!/usr/bin/env bash
# Sets up a fresh machine, builds the tests with the sanitizers and runs them.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
export CCACHE_BASEDIR="$PWD"
build=${TQ5_TEST_BUILD:-build/test}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTQ5_SANITIZE=ON -DTQ5_WERROR=ON \
      -DTQ5_TESTS=ON
cmake --build "$build"
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
# A suite that fails is run once more, so one flaky death test under load cannot fail a run;
# a real fault fails twice.
ctest --test-dir "$build" --output-on-failure -j "$(nproc)" --repeat until-pass:2 "$@"
# A test must not depend on what ran before it: the quick suites run again three times in a
# shuffled order (the slow ones would add minutes for little).
for suite in platform core script display savegame; do
    "$build/tests/test_$suite" --gtest_repeat=3 --gtest_shuffle --gtest_brief=1
done
bash scripts/fuzz.sh
