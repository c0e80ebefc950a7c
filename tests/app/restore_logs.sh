#!/usr/bin/env bash
# The story replayed headless to its quick save, then a fresh program restored from that save
# plays the second journal: neither run's error log may call a file of the game damaged. A load
# reads the animations the saved faces play before it makes the actors, so a face event of an
# actor still to come must not read as a damaged file.
#   restore_logs.sh PROGRAM JOURNALS_DIR
set -euo pipefail
program=$1
journals=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/config" "$work/state" "$work/logs" "$work/runtime"
chmod 700 "$work/runtime"
cd "$work"
run() { # journal, more options
    local journal=$1
    shift
    env -u DISPLAY -u WAYLAND_DISPLAY TQ5_BACKEND=headless TQ5_REPLAY_INPUT="$journals/$journal" \
        XDG_CONFIG_HOME="$work/config" XDG_STATE_HOME="$work/state" \
        XDG_RUNTIME_DIR="$work/runtime" TQ5_LOG_DIR="$work/logs" ASAN_OPTIONS=detect_leaks=0 \
        "$program" -window "$@" >"$work/output.txt" 2>&1 || {
        echo "FAIL: the replay of $journal ended with code $?:"
        cat "$work/output.txt"
        exit 1
    }
}
run story.jrn
save=$(find "$work/state" -name quicksave.tq5 | head -1)
if [ -z "$save" ]; then
    echo "FAIL: the story's replay left no quick save"
    exit 1
fi
run story_restored.jrn -restore "$save"
if cat "$work/logs"/* | grep "Error reading"; then
    echo "FAIL: a run of the undamaged game called a file damaged"
    exit 1
fi
echo "ok: neither the story nor its restore called a file damaged"
