# What the checks of the running program under Xvfb share; sourced, after `set -euo pipefail`.
# It exits 77 (skipped) when Xvfb, xwd, xdotool or ImageMagick is missing or Xvfb does not
# start; otherwise it leaves a private display in DISPLAY, a scratch directory in $work (gone
# at exit, with the program in $game and the server) and the program's settings there. The
# scratch directory lies in $out (the caller's shots) when the caller has set it: a run cut
# short by a kill, which leaves no chance to clean up, leaves it where the next run clears it.
#   check DESCRIPTION VALUE CONDITION   counts a failure when the awk condition over v fails
#   wait_window [PID [OUTPUT]]           waits until the program PID (default $game) has shown
#                                        its window's first frame and sets $window to the
#                                        window's id. When the program ends first, or no frame
#                                        shows within $TQ5_WINDOW_WAIT seconds (default 120),
#                                        it says so, prints OUTPUT (default $work/output.txt,
#                                        the program's output) and exits 1. The program (SDL
#                                        backend) tells the id itself through the file named by
#                                        TQ5_WINDOW_ID_FILE, which this library exports; each
#                                        wait takes the file away, and a caller starting the
#                                        program itself after an unwaited start removes it first.
#   snap NAME                            writes the window's picture to $out/NAME.png
#   console LINE                         runs a line on the developer console, then closes it
#   run_program ARGUMENTS...             starts $program with them (its output in
#                                        $work/output.txt, its process in $game) and waits for
#                                        its window
#   end_program                          ends the program by the termination signal and exits
#                                        with the checks' verdict
#   journal NAME                         writes the steps on standard input (a ".play" file's,
#                                        see journals/steps_journal.py) as the input journal
#                                        $work/NAME.jrn
#   replay_program JOURNAL MOMENTS ARGUMENTS...
#                                        starts $program as run_program does, its input the
#                                        journal's instead of the window's, and has it write
#                                        the frames drawn at the MOMENTS (ms of the journal's
#                                        clock, a comma list) to $work/shots: the moments of
#                                        input and shots follow the game's frames, however
#                                        slowly the machine draws them. The run ends by itself
#                                        a second after the journal's last event and shot; a
#                                        journal whose last event lies far ahead keeps it
#                                        running until the check ends it.
#   shot MOMENT NAME                     waits until the replay has written the frame of the
#                                        MOMENT and keeps it as $out/NAME.png; when the program
#                                        ends first, or the frame does not come within
#                                        $TQ5_SHOT_WAIT seconds (default 240), it says so and
#                                        exits 1
#   program_running                      whether the program $game has not ended yet
#   await PID OUTPUT LIMIT WHAT COMMAND...
#                                        polls until COMMAND succeeds; fails the check (exit 1)
#                                        when the program ends first or LIMIT seconds pass
#   golden_check DESCRIPTION SHOT GOLDEN FUZZ MOST
#                                        at most MOST pixels of the shot differ from the golden
#                                        by more than FUZZ; without a golden file the shot is
#                                        written there instead (an empty GOLDEN checks nothing)
for tool in Xvfb xwd xdotool convert compare; do
    if ! command -v "$tool" >/dev/null; then
        echo "skipped: $tool is not installed"
        exit 77
    fi
done
if [ -n "${out:-}" ]; then
    work="$out/work"
    rm -rf "$work"
    mkdir -p "$work"
else
    work=$(mktemp -d)
fi
xvfb=""
game=""
window=""
failures=0
cleanup() {
    [ -n "$game" ] && kill -KILL "$game" 2>/dev/null || true
    [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
# An interrupt or the termination signal ends the script through its exit, and so through the
# clean-up.
trap 'exit 129' HUP
trap 'exit 130' INT
trap 'exit 143' TERM

source "$(dirname "${BASH_SOURCE[0]}")/../../scripts/xvfb_start.sh"
if ! start_xvfb 1024x768x24 "$work/display"; then
    echo "skipped: Xvfb did not start"
    exit 77
fi
export XDG_CONFIG_HOME="$work/config" TQ5_BACKEND=sdl SDL_AUDIODRIVER=dummy
export ASAN_OPTIONS=detect_leaks=0

check() { # description, value, condition as an awk expression over v
    if awk -v v="$2" "BEGIN { exit !($3) }"; then
        echo "ok: $1 ($2)"
    else
        echo "FAIL: $1 ($2)"
        failures=$((failures + 1))
    fi
}

export TQ5_WINDOW_ID_FILE="$work/window-id"

# await PID OUTPUT LIMIT WHAT COMMAND...: polls until COMMAND succeeds. When the program PID ends
# first, or LIMIT seconds pass, it says that WHAT did not come, prints OUTPUT (the program's
# output) and exits 1.
await() {
    local pid=$1 output=$2 limit=$3 what=$4
    shift 4
    local deadline=$((SECONDS + limit))
    until "$@"; do
        if ! kill -0 "$pid" 2>/dev/null; then
            # What the program did last before it ended may be what was awaited.
            "$@" && return 0
            local code=0
            wait "$pid" 2>/dev/null || code=$?
            echo "FAIL: the program ended (code $code) before $what; its output:"
            cat "$output" 2>/dev/null || true
            exit 1
        fi
        if ((SECONDS >= deadline)); then
            echo "FAIL: $limit s passed before $what; the program's output so far:"
            cat "$output" 2>/dev/null || true
            exit 1
        fi
        nap 0.05
    done
}

# A pause that starts no process: a read with a time limit on a pipe no one writes. The polls
# here run thousands of times on a slow machine, and each "sleep" is a fork and an exec.
exec {nap_pipe}<> <(:)
nap() { read -r -t "$1" -u "$nap_pipe" _ || true; }

# A program built with the sanitizers can take most of a minute to show its window on a machine
# busy with the other suites; one that dies on the way is reported at once.
wait_window() {
    window=""
    await "${1:-$game}" "${2:-$work/output.txt}" "${TQ5_WINDOW_WAIT:-120}" "its window showed" \
        test -s "$TQ5_WINDOW_ID_FILE"
    window=$(head -1 "$TQ5_WINDOW_ID_FILE")
    rm -f "$TQ5_WINDOW_ID_FILE"
}

snap() { xwd -silent -id "$window" | convert xwd:- "$out/$1.png"; }

console() {
    xdotool key --window "$window" ctrl+shift+grave
    sleep 0.5
    xdotool type --window "$window" --delay 40 "$1"
    xdotool key --window "$window" Return
    sleep 1
    xdotool key --window "$window" ctrl+shift+grave
    sleep 1
}

run_program() {
    rm -f "$TQ5_WINDOW_ID_FILE"
    "$program" "$@" >"$work/output.txt" 2>&1 &
    game=$!
    wait_window
}

journal() {
    if ! command -v python3 >/dev/null; then
        echo "skipped: python3 is not installed"
        exit 77
    fi
    cat >"$work/$1.play"
    python3 "$(dirname "${BASH_SOURCE[0]}")/journals/steps_journal.py" "$work/$1.play"
}

replay_program() {
    local journal=$1 moments=$2
    shift 2
    rm -rf "$work/shots"
    mkdir -p "$work/shots"
    rm -f "$TQ5_WINDOW_ID_FILE"
    TQ5_REPLAY_INPUT="$journal" TQ5_REPLAY_SHOTS="$work/shots" TQ5_REPLAY_SHOT_TIMES="$moments" \
        "$program" "$@" >"$work/output.txt" 2>&1 &
    game=$!
    wait_window
}

# Whether the program has not ended yet.
program_running() { kill -0 "$game" 2>/dev/null; }

# A frame is written whole once the size its header gives is the file's: SDL fills that field
# in last.
shot_written() {
    [ -s "$1" ] || return 1
    local size
    size=$(od -An -t u4 -j 2 -N 4 "$1" | tr -d ' ')
    [ "${size:-0}" -gt 0 ] && [ "$size" = "$(stat -c %s "$1")" ]
}

shot() {
    local file="$work/shots/$1.bmp"
    await "$game" "$work/output.txt" "${TQ5_SHOT_WAIT:-240}" "its frame at $1 ms was written" \
        shot_written "$file"
    convert "$file" -alpha off "$out/$2.png"
    rm -f "$file"
}

end_program() {
    # A replay may have ended the program by itself already.
    kill -TERM "$game" 2>/dev/null || true
    wait "$game" || true
    game=""
    exit $((failures > 0))
}

# settles DESCRIPTION SHOT CONDITION MEASURE...: MEASURE prints a value of the shot SHOT; the
# shot is taken again until the value meets CONDITION (an awk expression over v) or
# TQ5_SETTLE_WAIT seconds pass, then checked. A machine busy with the other suites draws what
# a key asked for late: a picture that never comes still fails, one that comes late does not.
settles() {
    local what=$1 name=$2 condition=$3
    shift 3
    local deadline=$((SECONDS + ${TQ5_SETTLE_WAIT:-30})) value
    while :; do
        value=$("$@")
        awk -v v="$value" "BEGIN { exit !($condition) }" && break
        ((SECONDS < deadline)) || break
        nap 0.2
        snap "$name"
    done
    check "$what" "$value" "$condition"
}

golden_check() { # description, shot, golden, fuzz, most pixels that may differ
    [ -n "$3" ] || return 0
    if [ ! -f "$3" ]; then
        cp "$2" "$3"
        echo "wrote $3"
        return 0
    fi
    check "$1" "$(compare -metric AE -fuzz "$4" "$2" "$3" null: 2>&1 || true)" "v < $5"
}
