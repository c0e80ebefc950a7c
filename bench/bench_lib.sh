# What the whole-program benchmark scripts share; sourced, after `set -euo pipefail`, from the
# repository's top. It finds the program (the first argument, else build/bench/main/tq5, else
# build/release/main/tq5) and the folder of its data ($data, see below), makes a scratch
# directory in $work (gone at exit) that holds the program's settings, pins every run to
# TQ5_BENCH_CORE (default 0; empty: not pinned) and, when DISPLAY is unset and Xvfb is
# installed, starts a private Xvfb that does not reset between runs (it picks a free display).
# The program reads the demo's archive (core.vrn) from beside itself or from its current
# folder, so every run starts in $data: the program's own folder when the archive lies there,
# else (a program copied away from its build, an earlier build kept to compare with) the folder
# TQ5_BENCH_DATA names, else build/bench/main, else build/release/main.
#   median              the median of five numbers, one a line, on standard input
#   launch BACKEND ...  becomes the program, pinned, on a backend ("sdl" or "headless"): call it
#                       in the background or in a subshell
#   run_ms BACKEND ...  milliseconds from exec to the program's exit, median of five runs
#   shown_ms ...        milliseconds from exec to the window's first frame on screen (the moment
#                       the program writes its window's id), median of five runs in a window
#   goal_ratio MS GOAL  the ratio of a figure to its goal, to two places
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
# Absolute: the runs start in the data's folder.
program=$(cd "$(dirname "$program")" && pwd)/$(basename "$program")
data=""
for candidate in "$(dirname "$program")" ${TQ5_BENCH_DATA:+"$TQ5_BENCH_DATA"} build/bench/main \
    build/release/main; do
    [ -f "$candidate/core.vrn" ] && data=$(cd "$candidate" && pwd) && break
done
if [ -z "$data" ]; then
    echo "no core.vrn beside $program, in TQ5_BENCH_DATA, build/bench/main or" \
        "build/release/main: build the program's data first" >&2
    exit 2
fi
work=$(mktemp -d)
xvfb=""
cleanup() {
    [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
export XDG_CONFIG_HOME="$work/config" ASAN_OPTIONS=detect_leaks=0 SDL_AUDIODRIVER=dummy

core=${TQ5_BENCH_CORE-0}
pin=()
if [ -n "$core" ] && command -v taskset >/dev/null; then
    pin=(taskset -c "$core")
fi

source scripts/xvfb_start.sh
# A player's display server has other clients (the desktop itself) when the program starts; a
# private one left without clients resets between two runs, and the next run's connection waits
# for that reset (hundreds of milliseconds on a loaded machine), which is not the program's
# start-up.
if [ -z "${DISPLAY:-}" ] && command -v Xvfb >/dev/null; then
    start_xvfb 1280x1024x24 "$work/display" -noreset || true
fi
windowed=""
[ -n "${DISPLAY:-}" ] && windowed=sdl

median() { sort -n | sed -n 3p; }
now_ms() { echo $(($(date +%s%N) / 1000000)); }
# One copy of the program runs per display; a headless run takes a display name of its own, so a
# copy left running elsewhere on the machine does not turn it away at once.
launch() { # backend, options...
    local backend=$1
    shift
    cd "$data" || exit 2
    if [ "$backend" = headless ]; then
        DISPLAY="tq5-bench-$$" TQ5_BACKEND=headless exec "${pin[@]}" "$program" "$@"
    else
        TQ5_BACKEND=$backend exec "${pin[@]}" "$program" "$@"
    fi
}
run_ms() { # backend, options...
    for _ in 1 2 3 4 5; do
        local start
        start=$(now_ms)
        (launch "$@") >/dev/null 2>&1 || true
        echo $(($(now_ms) - start))
    done | median
}
# The program writes its window's id once the first frame is on screen: that moment, not its
# exit, ends a start-up. A poll every half millisecond from Python, off the pinned core's
# schedule as far as the kernel allows, costs the program less than a shell loop's processes.
shown_ms() { # options...
    TQ5_BACKEND=sdl TQ5_BENCH_RUN_DIR=$data python3 - "$work/window-id" "${pin[@]}" "$program" \
        "$@" <<'PY'
import os, subprocess, sys, time
marker, command = sys.argv[1], sys.argv[2:]
env = dict(os.environ, TQ5_WINDOW_ID_FILE=marker)
times = []
for _ in range(5):
    if os.path.exists(marker):
        os.remove(marker)
    start = time.monotonic()
    run = subprocess.Popen(command, env=env, cwd=os.environ["TQ5_BENCH_RUN_DIR"],
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    shown = None
    while shown is None and run.poll() is None:
        if os.path.exists(marker):
            shown = time.monotonic()
        else:
            time.sleep(0.0005)
    if shown is None and os.path.exists(marker):
        shown = time.monotonic()
    run.wait()
    if shown is None:
        sys.exit("the program ended without showing its window (exit %d)" % run.returncode)
    times.append((shown - start) * 1000.0)
print("%.0f" % sorted(times)[len(times) // 2])
PY
}
goal_ratio() { # milliseconds, goal
    awk -v ms="$1" -v goal="$2" 'BEGIN { printf "%.2f", ms / goal }'
}
