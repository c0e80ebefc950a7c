#!/usr/bin/env bash
# The right-click bar in the running demo under Xvfb: Enter starts a new game; once the ego has
# said her line (its caption came and went: while she speaks, the bar's buttons are disabled)
# a right click on the cellar pops the bar up centred on the pointer, its camera button opens
# the live views of the room under it, its options button the options bar instead; advanced
# opens the sound bar (the tip of its master volume's thumb under the resting pointer), then the
# graphics bar with its resolution list open, the advanced
# graphics bar under it, and the game bar in their place. Each picture is
# compared with its committed golden (tests/app/golden/rc_bar_*.png) within a small tolerance;
# without a golden the shot is written there instead.
#   rc_bar_screenshot.sh PROGRAM OUTPUT_DIR
# Exits 77 (skipped) when Xvfb, xwd, xdotool or ImageMagick is missing.
set -euo pipefail
program=$(realpath "$1")
out=$2
goldens="$(dirname "$0")/golden"
mkdir -p "$out"
source "$(dirname "$0")/xvfb_lib.sh"

# The bar's part of the screen against its golden: few pixels may differ (the live views
# follow the room's lights and idling props).
matches() {
    local name=$1 crop=$2
    convert "$out/$name.png" -crop "$crop" +repage "$out/$name-bar.png"
    golden_check "$name matches its golden" "$out/$name-bar.png" "$goldens/$name.png" 8% 1500
}
# The share of the bottom band drawn in the ego's caption colour, lime (96, 255, 64).
lime() {
    convert "$out/$1.png" -gravity south -crop 100%x15%+0+0 +repage \
        -fx "abs(r - 0.376) < 0.06 && g > 0.93 && abs(b - 0.251) < 0.06" -format "%[fx:mean]" info:
}
# Waits (at most the seconds) until the caption's showing is as asked.
await_caption() {
    local want=$1 seconds=$2 shown
    for _ in $(seq $((seconds * 2))); do
        snap waiting
        shown=$(lime waiting)
        if awk -v v="$shown" "BEGIN { exit !($want) }"; then
            return 0
        fi
        nap 0.5
    done
    return 1
}

# The player's settings are read from the working directory: captions on, so the line shows.
printf '[Engine]\r\nCaptions = 1\r\n' >"$work/tq5.ini"
(cd "$work" && exec "$program" -window -still) >"$work/output.txt" 2>&1 &
game=$!
wait_window
sleep 2
xdotool key --window "$window" Return
if await_caption "v > 0.002" 20 && await_caption "v < 0.0005" 20; then
    echo "ok: the ego's line came and went"
else
    check "the ego's line came and went" 0 "v > 0"
fi
sleep 1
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
# The pointer resting on the master volume's thumb (full volume: the track's right end) shows
# its tip.
xdotool mousemove --window "$window" 404 323
sleep 2
snap rc_bar_sound_tip
matches rc_bar_sound_tip 280x90+340+300
xdotool mousemove --window "$window" 630 470
# Graphics instead of sound, then its resolution button: the list opens under its box.
press 242 292
sleep 1
press 422 324
sleep 1
snap rc_bar_graphics
matches rc_bar_graphics 240x200+200+168
# A click outside closes the list only; the advanced button opens the advanced graphics bar.
xdotool mousemove --window "$window" 600 400 click 1
sleep 1
press 422 344
sleep 1
snap rc_bar_advgraphics
matches rc_bar_advgraphics 240x232+200+168
# Game instead of graphics: the graphics bars close, the game bar opens.
press 266 292
sleep 1
snap rc_bar_game
matches rc_bar_game 240x184+200+168
# A switch shows green for on and red for off: the captions are on (the settings above), the
# camera glide off (its default).
greener() { convert "$out/rc_bar_game.png" -format "%[fx:p{$1,$2}.g - p{$1,$2}.r]" info:; }
check "the captions switch, on, shows green" "$(greener 242 329)" "v > 0.2"
check "the camera glide switch, off, shows red" "$(greener 218 329)" "v < -0.1"
gone=$(compare -metric AE -fuzz 6% "$out/cellar.png" "$out/rc_bar.png" null: 2>&1 || true)
check "the right click shows the bar" "$gone" "v > 5000"
# A click outside closes the bar with its bars.
xdotool mousemove --window "$window" 600 400 click 1
sleep 1
snap closed
# The crate turns round and hops every six to eleven seconds, and the ego rises on her toes:
# either may be caught between the two shots, so both are left out.
for shot in cellar closed; do
    convert "$out/$shot.png" -fill black -draw "rectangle 280,165 370,280" \
        -draw "rectangle 300,330 345,404" -crop 240x236+200+168 +repage "$work/$shot-room.png"
done
back=$(compare -metric AE -fuzz 6% "$work/cellar-room.png" "$work/closed-room.png" null: 2>&1 ||
    true)
check "a click outside closes the bar and its bars" "$back" "v < 2000"
end_program
