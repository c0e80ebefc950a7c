#!/usr/bin/env bash
# The right-click bar in the running demo under Xvfb: Enter starts a new game, a right click on
# the cellar pops the bar up centred on the pointer, its camera button opens the live views of
# the room under it, its options button the options bar instead. Each picture is compared with
# its committed golden (tests/app/golden/rc_bar_*.png) within a small tolerance; without a
# golden the shot is written there instead.
#   rc_bar_screenshot.sh PROGRAM OUTPUT_DIR
# Exits 77 (skipped) when Xvfb, xwd, xdotool or ImageMagick is missing.
set -euo pipefail
program=$1
out=$2
goldens="$(dirname "$0")/golden"
for tool in Xvfb xwd xdotool convert compare; do
    if ! command -v "$tool" >/dev/null; then
        echo "skipped: $tool is not installed"
        exit 77
    fi
done
mkdir -p "$out"
work=$(mktemp -d)
xvfb=""
game=""
cleanup() {
    [ -n "$game" ] && kill -KILL "$game" 2>/dev/null || true
    [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
xvfb=$!
for _ in $(seq 100); do
    [ -s "$work/display" ] && break
    sleep 0.1
done
if [ ! -s "$work/display" ]; then
    echo "skipped: Xvfb did not start"
    exit 77
fi
export DISPLAY=":$(head -1 "$work/display")"
export XDG_CONFIG_HOME="$work/config" TQ5_BACKEND=sdl SDL_AUDIODRIVER=dummy
export ASAN_OPTIONS=detect_leaks=0

failures=0
check() { # description, value, condition as an awk expression over v
    if awk -v v="$2" "BEGIN { exit !($3) }"; then
        echo "ok: $1 ($2)"
    else
        echo "FAIL: $1 ($2)"
        failures=$((failures + 1))
    fi
}

"$program" -window -still >"$work/output.txt" 2>&1 &
game=$!
window=""
for _ in $(seq 300); do
    window=$(xdotool search --onlyvisible --class VarnokVentrixWindow 2>/dev/null | head -1 || true)
    [ -n "$window" ] && break
    sleep 0.1
done
if [ -z "$window" ]; then
    echo "FAIL: the window never appeared"
    cat "$work/output.txt"
    exit 1
fi
snap() { xwd -silent -id "$window" | convert xwd:- "$out/$1.png"; }
# The bar's part of the screen against its golden: few pixels may differ (the live views
# follow the room's lights and idling props).
matches() {
    local name=$1 crop=$2
    convert "$out/$name.png" -crop "$crop" +repage "$out/$name-bar.png"
    if [ ! -f "$goldens/$name.png" ]; then
        cp "$out/$name-bar.png" "$goldens/$name.png"
        echo "wrote $goldens/$name.png"
        return
    fi
    local differs
    differs=$(compare -metric AE -fuzz 8% "$out/$name-bar.png" "$goldens/$name.png" null: 2>&1 || true)
    check "$name matches its golden" "$differs" "v < 1500"
}

sleep 2
xdotool key --window "$window" Return
sleep 4
snap cellar
# The bar is 240 x 64: a right click at (320, 200) puts its top-left at (200, 168).
xdotool mousemove --window "$window" 320 200 click 3
sleep 1
snap rc_bar
# After each click the pointer rests off the bar, so no tip or hover look shows.
press() {
    xdotool mousemove --window "$window" "$1" "$2" click 1
    xdotool mousemove --window "$window" 630 470
}
press 266 210
sleep 3
snap rc_bar_camera
matches rc_bar_camera 240x186+200+168
press 338 210
sleep 1
snap rc_bar_options
matches rc_bar_options 240x104+200+168
# Advanced, then sound: the bars hang one under the other.
press 266 252
sleep 1
press 218 292
sleep 1
snap rc_bar_sound
matches rc_bar_sound 240x236+200+168
gone=$(compare -metric AE -fuzz 6% "$out/cellar.png" "$out/rc_bar.png" null: 2>&1 || true)
check "the right click shows the bar" "$gone" "v > 5000"
xdotool mousemove --window "$window" 600 400 click 1
sleep 1
snap closed
convert "$out/cellar.png" -crop 240x236+200+168 +repage "$work/before.png"
convert "$out/closed.png" -crop 240x236+200+168 +repage "$work/after.png"
back=$(compare -metric AE -fuzz 6% "$work/before.png" "$work/after.png" null: 2>&1 || true)
check "a click outside closes the bar and its bars" "$back" "v < 2000"
kill -TERM "$game"
wait "$game" || true
game=""
exit $((failures > 0))
