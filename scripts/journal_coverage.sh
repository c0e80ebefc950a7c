#!/usr/bin/env bash
# Which functions of the game layer (app/) the recorded journals reach. Builds the program with
# app/ counted by gcov, replays every journal in tests/app/journals/ headless as a player's replay
# does (TQ5_REPLAY_INPUT, in a 640 x 480 window, captions on; with sound only where the journal
# is played with sound elsewhere, SOUNDED below), and prints, folder by folder of app/, the share
# of its functions that ran and each function no journal reached.
#
#   scripts/journal_coverage.sh [BUILD_DIR]     (default build/coverage; JOBS=n for the build)
#
# Everything but app/ is built as the test command builds it (sanitized Debug), so that a
# compiler cache shared with the tests already holds it; app/ is built unoptimised and without
# the sanitizers, where every function keeps its own count. Each journal plays in a game
# directory of its own, as its test does: one journal's settings (a key rebound, the music off)
# or saves must not steer the next. A journal that plays on from a save replays after the
# journal that takes the save (RESTORES below), in that journal's directory. Each run goes on for a while
# after its journal's last step, so that what the last input starts is seen to its end.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=${1:-build/coverage}
journals=tests/app/journals
# "journal=save=journal that makes it": the journal starts from the save another journal made.
RESTORES=(restored.jrn=middle.tq5=cellar.jrn story_restored.jrn=quicksave.tq5=story.jrn)
# Journals played with sound where they are replayed elsewhere (the tests, the window replays):
# what they hear (sound tracks following a model, a volume turned down, the library's rain and the
# spoken lengths of its talk, on which its quick save waits) runs only with a device.
# The rest play without one, as their tests do, so that a spoken line lasts its animation's time
# on the replay's clock.
SOUNDED=(families.jrn world.jrn volume.jrn hall.jrn)
# How long a run plays on after its last step, in milliseconds.
PLAY_ON_MS=15000

export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

echo "building the program in $build ..." >&2
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTQ5_SANITIZE=ON -DTQ5_WERROR=ON \
    -DTQ5_LINE_TABLES=ON -DTQ5_TESTS=OFF -DTQ5_COVERAGE=ON >"$work/cmake.txt" 2>&1 ||
    { cat "$work/cmake.txt" >&2; exit 1; }
ninja -C "$build" ${JOBS:+-j "$JOBS"} tq5 >"$work/build.txt" 2>&1 ||
    { tail -40 "$work/build.txt" >&2; exit 1; }
program=$root/$build/main/tq5

# The counts of the build's own runs of its data tools are not the journals'.
find "$build" -name '*.gcda' -delete

# A fresh game directory for a journal: the archive, and settings with captions on; saves and
# screen shots stay in it.
fresh_game() {
    local game=$work/game/$1
    mkdir -p "$game/config" "$game/logs"
    cp "$build/main/core.vrn" "$game/"
    printf '[App]\r\nSave Game Path = %s\r\nScreen Shot Path = %s\r\n[Engine]\r\nCaptions = 1\r\n' \
        "$game" "$game" >"$game/tq5.ini"
    echo "$game"
}

# The RESTORES entry of a journal, without the journal's own name: "save=source", or nothing.
restore_of() {
    local entry
    for entry in "${RESTORES[@]}"; do
        [[ ${entry%%=*} == "$1" ]] && { echo "${entry#*=}"; return 0; }
    done
    return 0
}

save_of() {
    local entry
    entry=$(restore_of "$1")
    echo "${entry%%=*}"
}

# Journals from the start first, then those that play on from a save.
ordered=()
for journal in "$journals"/*.jrn; do
    [[ -z $(save_of "$(basename "$journal")") ]] && ordered+=("$journal")
done
for journal in "$journals"/*.jrn; do
    [[ -n $(save_of "$(basename "$journal")") ]] && ordered+=("$journal")
done

for journal in "${ordered[@]}"; do
    name=$(basename "$journal")
    save=$(save_of "$name")
    if [[ -n $save ]]; then
        game=$work/game/$(restore_of "$name" | cut -d= -f2)
    else
        game=$(fresh_game "$name")
    fi
    # The journal and, after its last step, the pointer moved to where it stands: the run ends a
    # second after that.
    awk -v on="$PLAY_ON_MS" '
        { print }
        $1 ~ /^[0-9]+$/ { last = $1; if ($2 == 512 || $2 == 513 || $2 == 514) point = $4 }
        END { print last + on, 512, 0, point + 0 }' "$journal" >"$work/$name"
    args=(-window)
    [[ " ${SOUNDED[*]} " == *" $name "* ]] || args+=(-nosound)
    if [[ -n $save ]]; then
        if [[ ! -f $game/$save ]]; then
            echo "$name: no $save to play on from; skipped" >&2
            continue
        fi
        args+=(-restore "$game/$save")
    fi
    echo "replaying $name ${save:+from $save }${args[*]} ..." >&2
    start=$(date +%s)
    status=0
    # A runtime folder of its own: the game lets one copy run per user and display, and a copy
    # started beside another (a test, a second replay) ends at once, as a player's second start
    # does, having replayed nothing.
    runtime=$work/runtime/$name
    mkdir -p "$runtime" && chmod 700 "$runtime"
    (cd "$game" && XDG_RUNTIME_DIR="$runtime" XDG_CONFIG_HOME="$game/config" \
        TQ5_LOG_DIR="$game/logs" TQ5_BACKEND=headless \
        TQ5_REPLAY_INPUT="$work/$name" ASAN_OPTIONS=detect_leaks=0 \
        timeout 3600 "$program" "${args[@]}") >"$work/$name.txt" 2>&1 || status=$?
    echo "  ended with $status after $(($(date +%s) - start)) s" >&2
    [[ $status == 0 ]] || tail -5 "$work/$name.txt" >&2
done

echo "counting ..." >&2
python3 - "$root" "$build" <<'EOF'
import collections, json, os, pathlib, subprocess, sys

root, build = pathlib.Path(sys.argv[1]), pathlib.Path(sys.argv[2])
if not build.is_absolute():
    build = root / build
# A function is its source place: every copy of it (an inline function in each object, each
# instance of a template) counts as one, reached when any copy ran.
reached = {}
by_directory = collections.defaultdict(list)
for gcno in (build / "app").rglob("*.gcno"):
    by_directory[gcno.parent].append(gcno.name)
decoder = json.JSONDecoder()
for directory, names in sorted(by_directory.items()):
    out = subprocess.run(["gcov", "--json-format", "--stdout", "--demangled-names", *names],
                         cwd=directory, capture_output=True, text=True).stdout
    at = 0
    while True:
        while at < len(out) and out[at].isspace():
            at += 1
        if at >= len(out):
            break
        document, at = decoder.raw_decode(out, at)
        cwd = pathlib.Path(document.get("current_working_directory", directory))
        for source in document.get("files", []):
            path = pathlib.Path(os.path.normpath(cwd / source["file"]))
            try:
                relative = path.relative_to(root)
            except ValueError:
                continue
            if relative.parts[0] != "app":
                continue
            for function in source.get("functions", []):
                key = (str(relative), function["start_line"], function.get("start_column", 0))
                name = function.get("demangled_name", function["name"])
                ran = function["execution_count"] > 0
                before = reached.get(key)
                reached[key] = (before[0] or ran if before else ran, before[1] if before else name)

folders = collections.defaultdict(list)
for (path, line, column), (ran, name) in reached.items():
    folder = "/".join(pathlib.PurePath(path).parts[:2])
    folders[folder].append((path, line, name, ran))
total = sum(len(f) for f in folders.values())
ran_total = sum(1 for f in folders.values() for entry in f if entry[3])
print(f"Functions of app/ the journals reach: {ran_total} of {total} "
      f"({100 * ran_total // max(total, 1)}%)")
for folder in sorted(folders):
    entries = sorted(folders[folder])
    ran = sum(1 for entry in entries if entry[3])
    print(f"\n{folder}: {ran} of {len(entries)} reached ({100 * ran // len(entries)}%); "
          f"not reached:")
    for path, line, name, was_run in entries:
        if not was_run:
            print(f"  {path}:{line}  {name}")
EOF
