#!/usr/bin/env bash
# The demo's room as a whole program: start-up to the first presented frame, resident memory
# after 10 seconds, and frames per second of the room at 640x480 and 1024x768 through each
# render path (the 3D device and the software rasterizer), on one core. Every figure is the
# median of five runs.
#   bash bench/demo_room.sh [PROGRAM]    (default: build/bench/main/tq5, then build/release)
# The environment chooses where it runs:
#   TQ5_BENCH_CORE   the core every run is pinned to (default 0; empty: not pinned)
#   DISPLAY          an X display to start the program's window on; when unset and Xvfb is
#                    installed, a private Xvfb is started (it picks a free display itself)
#   TQ5_BENCH_FRAMES frames timed per frame-rate run (default 300)
# Memory and frame rates are taken from the program in its window, as a player runs it (its
# frames paced to the display's refresh); the frame rates again on the headless backend, which
# does not pace, show how far past the refresh the room could go. Without any display only the
# headless figures are given.
# The program opens on the title; "-room" shows the demo's room over it.
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/bench_lib.sh

echo "program: $program, data: $data, core: ${core:-any}, display: ${DISPLAY:-none}"
first=$(run_ms headless -room -window -frames 1)
echo "start-up to first frame, headless (includes shut-down): ${first} ms (goal < 100 ms)"
if [ -n "$windowed" ]; then
    sdl=$(run_ms sdl -room -window -frames 1)
    echo "start-up to first frame, window on ${DISPLAY} (includes shut-down): ${sdl} ms" \
        "(goal < 150 ms)"
fi

# The program as a player runs it: in its window when there is a display, pinned like every
# other run.
backend=${windowed:-headless}
# Resident memory after 10 seconds.
for _ in 1 2 3 4 5; do
    launch "$backend" -window -room >/dev/null 2>&1 &
    pid=$!
    sleep 10
    awk '/VmRSS/ { print int($2 / 1024) }' "/proc/$pid/status"
    kill -TERM "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
done >"$work/rss"
echo "resident memory after 10 s ($backend): $(median <"$work/rss") MB (goal < 64 MB)"

frames=${TQ5_BENCH_FRAMES:-300}
for size in 640x480 1024x768; do
    for path in hardware software; do
        for where in $windowed headless; do
            for _ in 1 2 3 4 5; do
                touch "$work/mark"
                # The program logs the time of the frames after its first into its errors file.
                (launch "$where" -window -room -size "$size" -rasterizer "$path" \
                    -frames $((frames + 1))) >/dev/null 2>&1 || true
                log=$(find "$(dirname "$program")" "$XDG_CONFIG_HOME" -maxdepth 2 \
                      -name 'errors-*.log' -newer "$work/mark" 2>/dev/null | head -1 || true)
                line=$( ([ -n "$log" ] && grep -ho "Frames: .*" "$log" | tail -1) || true)
                count=$(echo "$line" | awk '{ print $2 }')
                ms=$(echo "$line" | awk '{ print $4 }')
                [ -n "$ms" ] && [ "$ms" -gt 0 ] || ms=1
                echo $((${count:-0} * 1000 / ms))
            done >"$work/fps"
            echo "room at $size, $path path ($where): $(median <"$work/fps") frames per second" \
                "(median of five; runs: $(tr '\n' ' ' <"$work/fps"))"
        done
    done
done
