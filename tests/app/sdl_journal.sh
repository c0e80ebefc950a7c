#!/usr/bin/env bash
# Journals replayed by the real program in a window under Xvfb, its sound written by SDL's
# disk audio driver, one run after the other:
#   sdl_journal.sh PROGRAM OUTPUT_DIR RASTERIZER RUN...
#   RUN is --journal FILE followed by its own options:
#     --restore           the program starts with the save the run before it made
#     --until MOMENT      only the journal's events up to this moment are played: a check of
#                         one stretch of a long story need not wait for the rest of it
#     --shot MOMENT[=PNG] the frame drawn at this moment is written to OUTPUT_DIR as
#                         "<journal>-<ms>.png" and, with a picture named, looks like it:
#                         the story in the window is where the headless run found it (the
#                         window adds the pointer; animations may stand a frame apart)
#                         (repeatable)
#     --sound STRETCH     sound plays all through this stretch of the journal: 8 in 10 of
#                         its tenths of a second or more are heard (repeatable)
#     --quiet STRETCH     and none in this one: no tenth of it comes near (repeatable)
#                         (a failed one shows the loudness of each tenth around its stretch)
#     --softer STRETCH    sound plays here too, but the mean RMS of its tenths heard stays
#                         under seven in ten of that of the --sound stretch before it: a
#                         volume the player turned down between the two is heard (repeatable)
#     --level STRETCH     sound plays here too, at the level of the --sound stretch before it:
#                         none of its tenths is louder than twice that stretch's mean RMS heard
#                         (a blast at a stretch's start is heard, which the share alone
#                         misses) (repeatable)
#     --under STRETCH     nothing in this stretch is louder than the --sound stretch before it
#                         by more than 3 dB: none of its tenths has an RMS above 1.41 times
#                         that stretch's loudest tenth (silence passes) (repeatable)
# RASTERIZER is the render path ("hardware": the 3D device, or "software"). A MOMENT is
# milliseconds from the program's start, as the journal's times count, or a step of the
# journal named by its comment with an offset ("The rumours@+3900"); a STRETCH is
# "MOMENT:LENGTH" (see sdl_journal_moments.py). Each run ends by itself with code 0: by the
# game's own quit, or a second after the later of the journal's last event and its last shot.
# The run's ticks are the replay's own (a fixed step a frame), and the sound output follows
# them, so a stretch of the journal is the same stretch of the audio file however slowly the
# machine draws. The game's saves go to a folder of the check's own, captions are on (as a
# player who wants them has them), the software path's surface quality is "High" (there its
# surfaces take the level their depth gives, as the device's take their finest; at "Medium"
# every surface without the keep-detail flag stands a level coarser), and the settings carry
# from run to run. First a journal with a bad line is given: the program names it and ends
# with code 1.
#   sdl_journal.sh --compare DIR DIR
#     the frames two such runs (one through each render path) wrote at the same moments
#     agree as the render paths' comparison asks: the structural similarity of their
#     luminance (sdl_journal_ssim.py) at least 0.93 at every moment.
# Exits 77 (skipped) when Xvfb, xwd, xdotool, ImageMagick or python3 is missing.
set -euo pipefail

if [ "${1:-}" = "--compare" ]; then
    for tool in convert python3; do
        if ! command -v $tool >/dev/null; then
            echo "skipped: $tool is not installed"
            exit 77
        fi
    done
    here=$(cd "$(dirname "$0")" && pwd)
    failures=0
    compared=0
    for frame in "$2"/*.png; do
        [ -f "$frame" ] || continue
        moment=$(basename "$frame" .png)
        if [ ! -f "$3/$moment.png" ]; then
            echo "FAIL: $3 has no frame for $moment"
            failures=$((failures + 1))
            continue
        fi
        # Structural similarity of the luminance (0..1): the paths may differ in filtering
        # and rounding, not in what they draw; a coarser texture or light, a hard shadow edge
        # or a missing surface spoils the structure of the windows it falls in.
        similarity=$(python3 "$here/sdl_journal_ssim.py" "$frame" "$3/$moment.png" || echo 0)
        if awk -v v="$similarity" 'BEGIN { exit !(v >= 0.93) }'; then
            echo "ok: the two render paths draw the frame $moment alike (SSIM $similarity)"
        else
            echo "FAIL: the two render paths draw the frame $moment alike (SSIM $similarity)"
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
rasterizer=$3
shift 3
# The runs, each as its options' lines: "journal FILE", "restore", "shot M", "sound S",
# "quiet S", "until M".
runs=()
while [ $# -gt 0 ]; do
    case $1 in
    --journal)
        runs+=("journal $2")
        shift 2
        ;;
    --restore)
        [ ${#runs[@]} -gt 0 ] || { echo "--restore before any --journal"; exit 2; }
        runs[-1]+=$'\n'"restore"
        shift
        ;;
    --shot | --sound | --quiet | --softer | --until | --level | --under)
        [ ${#runs[@]} -gt 0 ] || { echo "$1 before any --journal"; exit 2; }
        runs[-1]+=$'\n'"${1#--} $2"
        shift 2
        ;;
    *)
        echo "unknown option: $1"
        exit 2
        ;;
    esac
done
if [ ${#runs[@]} = 0 ]; then
    echo "no --journal given"
    exit 2
fi
if ! command -v python3 >/dev/null; then
    echo "skipped: python3 is not installed"
    exit 77
fi
here=$(cd "$(dirname "$0")" && pwd)
rm -rf "$out"
mkdir -p "$out"
source "$here/xvfb_lib.sh"
export SDL_AUDIODRIVER=disk SDL_DISKAUDIODELAY=0

# The game's sound output runs at its default rate; the replay's ticks start at this value at
# the program's start, and the audio file's first frame is tick 0.
rate=44100
origin=1000

saves="$work/saves"
mkdir -p "$saves" "$XDG_CONFIG_HOME/tq5"
cat >"$XDG_CONFIG_HOME/tq5/user.hive" <<EOF
TQ5 settings hive 1

[Software\\Varnok On-Line\\Tobiah Brannoc 3 Demo\\App]
"Save Game Path"="$saves"

[Software\\Varnok On-Line\\Tobiah Brannoc 3 Demo\\Engine]
"Captions"=dword:00000001

[Software\\Varnok On-Line\\Tobiah Brannoc 3 Demo\\Engine\\Software]
"Surface Quality"="High"
EOF

# A journal that cannot be read is named with its line, and the run ends with code 1 instead
# of taking the window's input.
printf '# one good line, one bad\n10 256 13 0\nx 257 13 0\n' >"$work/bad.jrn"
code=0
TQ5_REPLAY_INPUT="$work/bad.jrn" SDL_AUDIODRIVER=dummy timeout 600 "$program" -window \
    -rasterizer "$rasterizer" >"$work/bad.txt" 2>&1 || code=$?
check "a journal that cannot be read ends the run with code 1" "$code" "v == 1"
check "the error names the journal and its line" \
    "$(grep -c "bad.jrn:3: bad time" "$work/bad.txt" || true)" "v == 1"

moments() { python3 "$here/sdl_journal_moments.py" "$@"; }
loudness() { python3 "$here/sdl_journal_audio.py" "$1" "$rate" "$origin" "$2" "$3" "${@:4}"; }

# Plays one run: its options' lines in $1.
play() {
    local journal="" restore="" until="" shots=() goldens=() stretches=() kind value
    while read -r kind value; do
        case $kind in
        journal) journal=$value ;;
        restore) restore=1 ;;
        until) until=$value ;;
        shot)
            if [[ $value == *=* ]]; then
                shots+=("${value%=*}")
                goldens+=("${value##*=}")
            else
                shots+=("$value")
                goldens+=("")
            fi
            ;;
        sound | quiet | softer | level | under) stretches+=("$kind $value") ;;
        esac
    done <<<"$1"
    local name times="" last=0 moment
    name=$(basename "$journal" .jrn)
    if [ ${#shots[@]} -gt 0 ]; then
        times=$(moments "$journal" "${shots[@]}" | paste -sd, -) || exit 2
    fi
    # The moments are named by the whole journal's steps; the run plays its events up to the
    # end asked for.
    local played=$journal
    if [ -n "$until" ]; then
        until=$(moments "$journal" "$until") || exit 2
        played="$work/$name.jrn"
        awk -v end="$until" '/^#/ || !NF || $1 + 0 <= end' "$journal" >"$played"
    fi
    last=$(awk '!/^#/ && NF { t = $1 } END { print t + 0 }' "$played")
    for moment in ${times//,/ }; do
        ((moment > last)) && last=$moment
    done

    local arguments=(-window -rasterizer "$rasterizer")
    if [ -n "$restore" ]; then
        local save
        save=$(ls -t "$saves" | head -1)
        check "a save from the run before $name is there to restore" "${save:-none}" \
            'v != "none"'
        [ -n "$save" ] || return 0
        arguments+=(-restore "$saves/$save")
    fi
    local audio="$out/$name.raw"
    mkdir -p "$work/shots"
    rm -f "$work/shots"/*.bmp
    export SDL_DISKAUDIOFILE="$audio" TQ5_REPLAY_INPUT="$played" \
        TQ5_REPLAY_SHOTS="$work/shots" TQ5_REPLAY_SHOT_TIMES="$times"
    run_program "${arguments[@]}"
    # A program built with the sanitizers draws a frame in a good part of a second on a busy
    # machine: the run may take many times the journal's length.
    local deadline=$((SECONDS + 120 + last * 6 / 1000)) code=0
    while kill -0 "$game" 2>/dev/null && ((SECONDS < deadline)); do
        nap 0.2
    done
    if kill -0 "$game" 2>/dev/null; then
        code=timeout
    else
        wait "$game" || code=$?
    fi
    game=""
    check "the program ends by itself with code 0 after $name" "$code" 'v == 0'
    [ "$code" = 0 ] || cat "$work/output.txt"

    if [ ! -s "$audio" ]; then
        echo "FAIL: no sound was written to $audio"
        failures=$((failures + 1))
    else
        local seconds share largest mean from to stretch range heard="" loudest=""
        seconds=$(awk -v b="$(stat -c %s "$audio")" -v r="$rate" 'BEGIN { print b / 4 / r }')
        check "the audio file covers the run of $name" "$seconds" \
            "v * 1000 >= $last + $origin - 2000 && v * 1000 < $last + $origin + 60000"
        read -r share _ < <(loudness "$audio" 0 "$last")
        check "not all of $name is silent" "$share" "v > 0"
        for stretch in "${stretches[@]}"; do
            kind=${stretch%% *}
            stretch=${stretch#* }
            range=$(moments "$journal" "$stretch")
            read -r from to <<<"$range"
            read -r share largest mean < <(loudness "$audio" "$from" "$to")
            local before=$failures what="in $name from $from to $to ms ($stretch"
            if [ "$kind" = sound ]; then
                check "$what) sound plays; the share of tenths heard, at least 0.8" "$share" \
                    "v >= 0.8"
                heard=$mean
                loudest=$largest
            elif [ "$kind" = level ]; then
                check "$what) sound plays; the share of tenths heard, at least 0.8" "$share" \
                    "v >= 0.8"
                check "$what) is at the level before: its loudest tenth's RMS under twice ${heard:-no}" \
                    "$largest" "v < 2 * ${heard:-0}"
            elif [ "$kind" = under ]; then
                check "$what) is no louder than the music before it by more than 3 dB: its loudest tenth's RMS at most 1.41 times ${loudest:-no}" \
                    "$largest" "v <= 1.41 * ${loudest:-0}"
            elif [ "$kind" = softer ]; then
                check "$what) sound plays; the share of tenths heard, at least 0.8" "$share" \
                    "v >= 0.8"
                check "$what) is softer: its mean RMS heard under 0.7 of ${heard:-no} before" \
                    "$mean" "v < 0.7 * ${heard:-0}"
            else
                check "$what) near silence; the loudest tenth's RMS, under 100" "$largest" \
                    "v < 100"
            fi
            if ((failures > before)); then
                # A sound a few tenths away from where it was awaited is told from one that
                # never came.
                echo "  the RMS of each tenth around it (ms:RMS):"
                loudness "$audio" $((from - 500)) $((to + 500)) --tenths |
                    awk '{ printf "%s%s:%s", NR % 10 == 1 ? "    " : " ", $1, $2 }
                         NR % 10 == 0 { print "" } END { if (NR % 10) print "" }'
            fi
        done
        # The sound of a run that passed is not kept: a whole story fills tens of megabytes.
        [ "$failures" -gt 0 ] || rm -f "$audio"
    fi

    local index=0 golden differ
    for moment in ${times//,/ }; do
        golden=${goldens[index]}
        index=$((index + 1))
        if [ ! -f "$work/shots/$moment.bmp" ]; then
            echo "FAIL: no frame of $name was written for $moment ms"
            failures=$((failures + 1))
            continue
        fi
        convert "$work/shots/$moment.bmp" "$out/$name-$moment.png"
        [ -n "$golden" ] || continue
        differ=$(compare -metric AE -fuzz 10% "$out/$name-$moment.png" "$golden" null: 2>&1 || true)
        check "the frame of $name at $moment ms looks like $(basename "$golden")" "$differ" \
            "v + 0 == v && v < 2500"
    done
}

for run in "${runs[@]}"; do
    play "$run"
done
exit $((failures > 0))
