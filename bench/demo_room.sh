#!/usr/bin/env bash
# The demo's room as a whole program: start-up to the first presented frame, resident memory
# after 10 seconds, and frames per second of the room at 640x480 and 1024x768 through each
# render path (the 3D device and the software rasterizer), on one core.
#   bash bench/demo_room.sh [PROGRAM]    (default: build/bench/main/tq5, then build/release)
# Runs on the headless backend (no display needed, no refresh pacing); with Xvfb installed the
# start-up is measured through the SDL window as well.
set -euo pipefail
cd "$(dirname "$0")/.."
program=${1:-}
if [ -z "$program" ]; then
    for candidate in build/bench/main/tq5 build/release/main/tq5; do
        [ -x "$candidate" ] && program=$candidate && break
    done
fi
if [ -z "$program" ] || [ ! -x "$program" ]; then
    echo "no program: build it first (see the README's benchmark command)" >&2
    exit 2
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export XDG_CONFIG_HOME="$work/config" ASAN_OPTIONS=detect_leaks=0 SDL_AUDIODRIVER=dummy
one_core="taskset -c 0"
command -v taskset >/dev/null || one_core=""

now_ms() { echo $(($(date +%s%N) / 1000000)); }
# Milliseconds from exec to the program's exit, median of five runs.
run_ms() {
    local times=()
    for _ in 1 2 3 4 5; do
        local start
        start=$(now_ms)
        $one_core "$program" "$@" >/dev/null 2>&1
        times+=($(($(now_ms) - start)))
    done
    printf '%s\n' "${times[@]}" | sort -n | sed -n 3p
}

echo "program: $program"
first=$(TQ5_BACKEND=headless run_ms -window -frames 1)
echo "start-up to first frame, headless (includes shut-down): ${first} ms (goal < 100 ms)"
if command -v Xvfb >/dev/null; then
    Xvfb :97 -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
    xvfb=$!
    sleep 1
    sdl=$(DISPLAY=:97 TQ5_BACKEND=sdl run_ms -window -frames 1)
    echo "start-up to first frame, SDL window under Xvfb (includes shut-down): ${sdl} ms"
    kill "$xvfb" 2>/dev/null || true
fi

TQ5_BACKEND=headless "$program" -window >/dev/null 2>&1 &
pid=$!
sleep 10
rss=$(awk '/VmRSS/ { print int($2 / 1024) }' "/proc/$pid/status")
kill -TERM "$pid"
wait "$pid" || true
echo "resident memory after 10 s: ${rss} MB (goal < 64 MB)"

frames=300
for size in 640x480 1024x768; do
    for path in hardware software; do
        # The program logs the time of the frames after its first into its errors file.
        TQ5_BACKEND=headless $one_core "$program" -window -size "$size" -rasterizer "$path" \
            -frames $((frames + 1)) >/dev/null 2>&1
        log=$(ls -t "$(dirname "$program")"/errors-*.log "$XDG_CONFIG_HOME"/*/errors-*.log \
              2>/dev/null | head -1 || true)
        line=$(grep -ho "Frames: .*" "$log" | tail -1)
        count=$(echo "$line" | awk '{ print $2 }')
        ms=$(echo "$line" | awk '{ print $4 }')
        [ -n "$ms" ] && [ "$ms" -gt 0 ] || ms=1
        echo "room at $size, $path path: $((count * 1000 / ms)) frames per second ($line)"
    done
done
