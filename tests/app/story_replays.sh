#!/usr/bin/env bash
# The story's journal replayed headless many times, a few runs at once, each under a time
# limit: a hang between threads shows in some runs only, and only when the machine is busy.
# Every run has its own settings, saves, logs and runtime directory. A run still alive at its
# limit gets the stacks of all its threads written beside its output (gdb), then is ended: the
# stacks show which waits the threads are in. The summary line counts the runs that ended by
# themselves, those that failed and those that hung; the script fails when any did not end
# with code 0.
#
#   story_replays.sh PROGRAM OUT [RUNS=200] [AT_ONCE=4] [LIMIT_S=900] [JOURNAL=journals/story.jrn]
set -u
if [ $# -lt 2 ]; then
    sed -n '2,10p' "$0" | sed 's/^# \{0,1\}//'
    exit 2
fi
program=$(realpath "$1")
out=$(realpath -m "$2")
runs=${3:-200}
at_once=${4:-4}
limit=${5:-900}
journal=$(realpath "${6:-$(dirname "$0")/journals/story.jrn}")
mkdir -p "$out"
: >"$out/summary.txt"

# One run, numbered $1; its verdict on one line of the summary.
one() {
    local n=$1 dir="$out/run$1"
    rm -rf "$dir"
    mkdir -p "$dir/config" "$dir/state" "$dir/logs" "$dir/runtime"
    chmod 700 "$dir/runtime"
    local start=$SECONDS
    (
        cd "$dir" || exit 2
        exec env -u DISPLAY -u WAYLAND_DISPLAY TQ5_BACKEND=headless TQ5_REPLAY_INPUT="$journal" \
            XDG_CONFIG_HOME="$dir/config" XDG_STATE_HOME="$dir/state" \
            XDG_RUNTIME_DIR="$dir/runtime" TQ5_LOG_DIR="$dir/logs" \
            ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 \
            UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
            "$program" -window >"$dir/output.txt" 2>&1
    ) &
    local game=$!
    while kill -0 "$game" 2>/dev/null && ((SECONDS - start < limit)); do
        sleep 1
    done
    if kill -0 "$game" 2>/dev/null; then
        gdb -p "$game" -batch -ex "thread apply all bt" >"$dir/stacks.txt" 2>&1
        kill -KILL "$game" 2>/dev/null
        wait "$game" 2>/dev/null
        echo "run $n: hung, alive after ${limit} s; stacks in $dir/stacks.txt" >>"$out/summary.txt"
        return
    fi
    local code=0
    wait "$game" || code=$?
    echo "run $n: exit $code after $((SECONDS - start)) s" >>"$out/summary.txt"
}

running=0
for ((n = 1; n <= runs; ++n)); do
    if ((running >= at_once)); then
        wait -n
        ((--running))
    fi
    one "$n" &
    ((++running))
done
wait

ended=$(grep -c ': exit 0 ' "$out/summary.txt")
hung=$(grep -c ': hung' "$out/summary.txt")
failed=$((runs - ended - hung))
echo "$runs runs: $ended ended, $failed failed, $hung hung (limit ${limit} s, $at_once at once)" |
    tee -a "$out/summary.txt"
((ended == runs))
