#!/usr/bin/env bash
# Sets up a fresh machine, builds the program and plays the demo game.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
export CCACHE_BASEDIR="$PWD"
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DTQ5_TESTS=OFF
cmake --build build/release --target tq5
exec build/release/main/tq5 "$@"
