#!/usr/bin/env bash
# A journal replayed by the real program in a window under Xvfb, its sound written by SDL's
# disk audio driver:
#   sdl_journal.sh PROGRAM OUTPUT_DIR JOURNAL RASTERIZER [OPTIONS...]
#     --until MS          the run ends at this moment of the journal (later events are left
#                         out; the program ends a second after it, by itself, with code 0)
#     --shots MS,MS...    the frames drawn at these moments are written to OUTPUT_DIR
#     --sound FROM-TO     sound plays all through this stretch of the journal
#     --quiet FROM-TO     and none in this one
# RASTERIZER is the render path ("hardware": the 3D device, or "software"). Moments count in
# milliseconds from the program's start, as the journal's times do. The run's ticks are the
# replay's own (a fixed step a frame), and the sound output follows them, so a stretch of the
# journal is the same stretch of the audio file however slowly the machine draws. First a
# journal with a bad line is given: the program names it and ends with code 1.
#   sdl_journal.sh --compare DIR DIR
#     the frames two such runs (one through each render path) wrote at the same moments
#     agree as the render paths' comparison asks.
# Exits 77 (skipped) when Xvfb, xwd, xdotool, ImageMagick or python3 is missing.
set -euo pipefail

if [ "${1:-}" = "--compare" ]; then
    if ! command -v compare >/dev/null; then
        echo "skipped: compare is not installed"
        exit 77
    fi
    failures=0
    compared=0
    for frame in "$2"/*.png; do
        [ -f "$frame" ] || continue
        moment=$(basename "$frame" .png)
        if [ ! -f "$3/$moment.png" ]; then
            echo "FAIL: $3 has no frame for $moment ms"
            failures=$((failures + 1))
            continue
        fi
        # Mean absolute difference of the channels (0..1): the paths may differ in filtering
        # and rounding, not in what they draw.
        mean=$(compare -metric MAE "$frame" "$3/$moment.png" null: 2>&1 |
               sed 's/.*(\(.*\))/\1/' || true)
        if awk -v v="$mean" 'BEGIN { exit !(v < 0.047) }'; then
            echo "ok: the two render paths draw the frame at $moment ms alike ($mean)"
        else
            echo "FAIL: the two render paths draw the frame at $moment ms alike ($mean)"
            failures=$((failures + 1))
        fi
        compared=$((compared + 1))
    done
    if [ "$compared" = 0 ]; then
        echo "FAIL: no frames to compare in $2"
        failures=$((failures + 1))
    fi
    exit $((failures > 0))
fi

program=$1
out=$2
journal=$3
rasterizer=$4
shift 4
until_ms="" shots=""
sounds=() quiets=()
while [ $# -gt 0 ]; do
    case $1 in
    --until) until_ms=$2 ;;
    --shots) shots=$2 ;;
    --sound) sounds+=("$2") ;;
    --quiet) quiets+=("$2") ;;
    *)
        echo "unknown option: $1"
        exit 2
        ;;
    esac
    shift 2
done
if ! command -v python3 >/dev/null; then
    echo "skipped: python3 is not installed"
    exit 77
fi
here=$(dirname "$0")
rm -rf "$out"
mkdir -p "$out"
source "$here/xvfb_lib.sh"

# The game's sound output runs at its default rate; the replay's ticks start at this value at
# the program's start, and the audio file's first frame is tick 0.
rate=44100
origin=1000

run_journal="$work/run.jrn"
if [ -n "$until_ms" ]; then
    awk -v until="$until_ms" '/^#/ || NF == 0 || $1 <= until' "$journal" >"$run_journal"
else
    cp "$journal" "$run_journal"
fi

# A journal that cannot be read is named with its line, and the run ends with code 1 instead
# of taking the window's input.
printf '# one good line, one bad\n10 256 13 0\nx 257 13 0\n' >"$work/bad.jrn"
code=0
TQ5_REPLAY_INPUT="$work/bad.jrn" timeout 600 "$program" -window -rasterizer "$rasterizer" \
    >"$work/bad.txt" 2>&1 || code=$?
check "a journal that cannot be read ends the run with code 1" "$code" "v == 1"
check "the error names the journal and its line" \
    "$(grep -c "bad.jrn:3: bad time" "$work/bad.txt" || true)" "v == 1"

# The program ends a second after the later of the journal's last event and its last shot: a
# shot at the end keeps it running to there.
[ -z "$until_ms" ] || shots="${shots:+$shots,}$until_ms"

audio="$out/audio.raw"
SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$audio" SDL_DISKAUDIODELAY=0 \
    TQ5_REPLAY_INPUT="$run_journal" TQ5_REPLAY_SHOTS="$out" TQ5_REPLAY_SHOT_TIMES="$shots" \
    "$program" -window -rasterizer "$rasterizer" >"$work/output.txt" 2>&1 &
game=$!
# A program built with the sanitizers draws a frame in a good part of a second on a busy
# machine: the run may take many times the journal's length. (The frames it writes are read
# back from its window's renderer: no search for the window is needed, which on a busy X
# server can take longer than the run.)
for _ in $(seq 13000); do
    kill -0 "$game" 2>/dev/null || break
    sleep 0.1
done
code=0
if kill -0 "$game" 2>/dev/null; then
    code=timeout
else
    wait "$game" || code=$?
fi
game=""
check "the program ends by itself with code 0 after the journal" "$code" "v == 0"
[ "$code" = 0 ] || cat "$work/output.txt"

loudness() { python3 "$here/sdl_journal_audio.py" "$audio" "$rate" "$origin" "$1" "$2"; }
if [ ! -s "$audio" ]; then
    echo "FAIL: no sound was written to $audio"
    failures=$((failures + 1))
else
    seconds=$(awk -v b="$(stat -c %s "$audio")" -v r="$rate" 'BEGIN { print b / 4 / r }')
    check "the audio file covers the run" "$seconds" \
        "v * 1000 >= ${until_ms:-0} + $origin && v * 1000 < ${until_ms:-0} + $origin + 60000"
    read -r share _ < <(loudness 0 "$((${until_ms:-0} + 1000))")
    check "not all of the run is silent" "$share" "v > 0"
    for stretch in "${sounds[@]}"; do
        read -r share _ < <(loudness "${stretch%-*}" "${stretch#*-}")
        check "sound plays from ${stretch%-*} to ${stretch#*-} ms" "$share" "v >= 0.8"
    done
    for stretch in "${quiets[@]}"; do
        read -r _ largest < <(loudness "${stretch%-*}" "${stretch#*-}")
        check "near silence from ${stretch%-*} to ${stretch#*-} ms" "$largest" "v < 100"
    done
fi

for moment in ${shots//,/ }; do
    if [ ! -f "$out/$moment.bmp" ]; then
        echo "FAIL: no frame was written for $moment ms"
        failures=$((failures + 1))
        continue
    fi
    convert "$out/$moment.bmp" "$out/$moment.png"
    rm -f "$out/$moment.bmp"
done
exit $((failures > 0))
