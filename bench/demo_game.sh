#!/usr/bin/env bash
# The demo game as a player meets it: start-up to the title screen's first frame, the frame
# time of the busiest location of the recorded story (tests/app/journals/story.jrn, then the
# program started again from its save with story_restored.jrn) per render path at 640x480 and
# 1024x768, resident memory after the whole story, and the game's binary save and load where the
# story saves itself between its journals. Every figure is the median of five runs.
#   bash bench/demo_game.sh [PROGRAM]    (default: build/bench/main/tq5, then build/release)
# The journal's figures come from bench_journal_game beside the program's build, or for a
# program copied away from its build the one TQ5_BENCH_JOURNAL names, else build/bench's (the
# program started from its title, each journal replayed headless on the virtual clock, one
# 20 ms frame at a time, so that every run plays the same game). The environment chooses where
# it runs:
#   TQ5_BENCH_CORE   the core every run is pinned to (default 0; empty: not pinned)
#   DISPLAY          an X display for the start-up in a window; when unset and Xvfb is
#                    installed, a private Xvfb is started (it picks a free display itself)
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/bench_lib.sh
journal=""
for candidate in "$(dirname "$program")/../bench/bench_journal_game" \
    ${TQ5_BENCH_JOURNAL:+"$TQ5_BENCH_JOURNAL"} build/bench/bench/bench_journal_game; do
    [ -x "$candidate" ] && journal=$candidate && break
done
if [ -z "$journal" ]; then
    echo "no bench_journal_game beside $program's build, in TQ5_BENCH_JOURNAL or build/bench:" \
        "build the benchmarks (see the README's benchmark command)" >&2
    exit 2
fi

echo "program: $program, data: $data, core: ${core:-any}, display: ${DISPLAY:-none}"
echo "journal program: $journal"
first=$(run_ms headless -window -frames 1)
echo "start-up to the title's first frame, headless (includes shut-down): ${first} ms" \
    "(goal < 100 ms)"
if [ -n "$windowed" ]; then
    shown=$(shown_ms -window -frames 1)
    echo "start-up to the title's first frame on screen, window on ${DISPLAY}: ${shown} ms" \
        "(goal < 150 ms; ratio to the goal $(goal_ratio "$shown" 150))"
    sdl=$(run_ms sdl -window -frames 1)
    echo "start-up to the title's first frame, window on ${DISPLAY} (includes shut-down):" \
        "${sdl} ms"
fi

# One benchmark of the journal program into a JSON file; prints nothing.
journal_json() { # file, filter, repetitions
    "${pin[@]}" "$journal" --benchmark_filter="$2" --benchmark_repetitions="$3" \
        --benchmark_out="$1" --benchmark_out_format=json >/dev/null 2>"$work/journal.err" || {
        cat "$work/journal.err" >&2
        return 1
    }
}
# Prints "name|label|value" for each median (or each single run) in a JSON file, the name for a
# run without a label. A bar, not a tab: `read` runs blank fields separated by tabs together.
json_values() { # file, counter ("time" for the real time)
    python3 - "$1" "$2" <<'PY'
import json, sys
runs = json.load(open(sys.argv[1]))["benchmarks"]
want = sys.argv[2]
medians = [r for r in runs if r.get("aggregate_name") == "median"]
# A median carries a label only when every run gave the same one: the busiest location can
# differ between runs, so name each the runs gave.
labels = {}
for r in runs:
    if "aggregate_name" not in r and r.get("label"):
        seen = labels.setdefault(r["run_name"], [])
        if r["label"] not in seen:
            seen.append(r["label"])
for r in medians or runs:
    value = r["real_time"] if want == "time" else r[want]
    label = r.get("label") or " or ".join(labels.get(r["run_name"], [])) or r["run_name"]
    print("%s|%s|%.2f" % (r["run_name"], label, value))
PY
}

journal_json "$work/frames.json" 'BM_JournalFrames' 5
json_values "$work/frames.json" frame_ms | while IFS="|" read -r _ label ms; do
    echo "frame time in the busiest location ($label): $ms ms (60 fps: < 16.7 ms)"
done

for _ in 1 2 3 4 5; do
    journal_json "$work/memory.json" 'BM_JournalMemory' 1
    json_values "$work/memory.json" resident_mb | cut -d"|" -f3
done >"$work/rss"
echo "resident memory after the whole story: $(median <"$work/rss") MB (goal < 64 MB)"

journal_json "$work/save.json" 'BM_(Save|Load)AtMiddle' 5
json_values "$work/save.json" time | while IFS="|" read -r name label ms; do
    what=save
    [[ $name == *Load* ]] && what=load
    echo "binary $what where the story saves itself ($label): $ms ms (goal < 20 ms)"
done
