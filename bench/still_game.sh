#!/usr/bin/env bash
# What a game standing still costs: the program in its window, left alone on the title screen
# and in the cellar (a new game, started with Enter), its share of one core (all its threads,
# from /proc) over a stretch in which nobody touches it, through each render path (the 3D
# device and the software rasterizer), with the "Incremental Rendering" setting as the
# program's default leaves it and switched on. Every figure is the median of the runs.
#   bash bench/still_game.sh [PROGRAM]    (default: build/bench/main/tq5, then build/release)
# The environment chooses where it runs:
#   TQ5_BENCH_CORE     the core every run is pinned to (default 0; empty: not pinned)
#   DISPLAY            an X display for the window; when unset a private Xvfb is started
#   TQ5_BENCH_SECONDS  the stretch measured (default 10)
#   TQ5_BENCH_RUNS     runs per figure (default 3)
#   TQ5_BENCH_SHOTS    a folder that keeps a picture of the window at each run's end, to see
#                      where the game stood
# Needs xdotool (the Enter and the pointer's place) and an X display (Xvfb).
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/bench_lib.sh
if [ -z "$windowed" ] || ! command -v xdotool >/dev/null; then
    echo "needs an X display (or Xvfb) and xdotool" >&2
    exit 2
fi
seconds=${TQ5_BENCH_SECONDS:-10}
runs=${TQ5_BENCH_RUNS:-3}
shots=${TQ5_BENCH_SHOTS:-}
[ -n "$shots" ] && mkdir -p "$shots"
ticks=$(getconf CLK_TCK)

# The settings the runs start from: nothing but, when asked, incremental rendering on for both
# render paths.
settings() { # on | default
    mkdir -p "$XDG_CONFIG_HOME/tq5"
    rm -f "$XDG_CONFIG_HOME/tq5/user.hive"
    [ "$1" = on ] || return 0
    local key='Software\Varnok On-Line\Tobiah Brannoc 3 Demo\Engine'
    printf 'TQ5 settings hive 1\n\n[%s\\Hardware]\n"Incremental Rendering"=dword:00000001\n\n[%s\\Software]\n"Incremental Rendering"=dword:00000001\n' \
        "$key" "$key" >"$XDG_CONFIG_HOME/tq5/user.hive"
}

# User and system time of a process and all its threads, in clock ticks.
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }

# One run: prints the share of a core, in percent, over the stretch.
still_run() { # rasterizer, where (title | cellar)
    rm -f "$work/window-id"
    TQ5_WINDOW_ID_FILE="$work/window-id" launch sdl -window -rasterizer "$1" \
        >/dev/null 2>&1 &
    local pid=$! id=""
    for _ in $(seq 300); do
        [ -s "$work/window-id" ] && id=$(head -1 "$work/window-id") && break
        sleep 0.1
    done
    if [ -z "$id" ]; then
        kill -TERM "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
        echo "the program showed no window" >&2
        return 1
    fi
    # The pointer rests in the window's corner, away from anything in the room; the window
    # under it has the keyboard.
    xdotool mousemove --window "$id" 4 4 >/dev/null 2>&1 || true
    sleep 1
    if [ "$2" = cellar ]; then
        xdotool key Return >/dev/null 2>&1 || true
    fi
    # The cellar loads and the first frames settle before the stretch begins.
    sleep 5
    local before after
    before=$(cpu_ticks "$pid")
    sleep "$seconds"
    after=$(cpu_ticks "$pid")
    if [ -n "$shots" ]; then
        xwd -silent -id "$id" 2>/dev/null | convert xwd:- "$shots/$2-$1-$3.png" 2>/dev/null ||
            true
    fi
    kill -TERM "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    awk -v t=$((after - before)) -v hz="$ticks" -v s="$seconds" \
        'BEGIN { printf "%.1f\n", t * 100 / hz / s }'
}

middle() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

echo "program: $program, data: $data, core: ${core:-any}, display: $DISPLAY," \
    "$seconds s per run, median of $runs"
for incremental in default on; do
    settings "$incremental"
    for where in title cellar; do
        for path in hardware software; do
            for run in $(seq "$runs"); do
                still_run "$path" "$where" "$incremental-$run"
            done >"$work/cpu"
            label=$([ "$path" = hardware ] && echo "3D device" || echo "software")
            echo "$where standing still, $label, incremental rendering $incremental:" \
                "$(middle <"$work/cpu")% of a core (goal < 5%; runs: $(tr '\n' ' ' <"$work/cpu"))"
        done
    done
done
