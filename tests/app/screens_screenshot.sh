#!/usr/bin/env bash
# The game's flat screens in the real program under Xvfb, each reached by the player's keys or a
# "-vexil" line, compared with its golden picture tests/app/golden/screens_NAME.png (a missing
# golden is written instead: look at it before committing it).
#   screens_screenshot.sh PROGRAM OUTPUT_DIR
#     in the cellar: P shows the pause screen over the dimmed room;
#     on an 800 x 600 window: the death screen stretched to the window with its buttons' centres
#     scaled; Q asks whether to quit, and "Y" ends the program with code 0;
#     the camera's close-up over the title: the picture in the middle of the black backdrop, the
#     exit button 35 pixels above the bottom;
#     the end screen, which a click ends with code 0;
#     in the cellar, the console's ShowInset("crate_label") (what reading the crate runs): the
#     label over the crate's planks with its stamp plate on top;
#     in the cellar, the right-click bar's cinematics button: the message box telling the
#     camera's cinematic moves are off; its OK closes it; the second toggle's message tells
#     they are on again, and the third shows none;
#     the console's NeedDiscResources(3), a disc the demo lacks: the insert-disc picture with
#     three bars over the frozen room, until the termination signal ends the wait;
#     the console's SaveGame in the cellar: once the save is done the room is as it was where
#     the save's progress panel lay (the panel itself is checked headless, step by step).
# Exits 77 (skipped) when Xvfb, xwd, xdotool or ImageMagick is missing.
set -euo pipefail
program=$1
out=$2
golden_dir="$(cd "$(dirname "$0")" && pwd)/golden"
mkdir -p "$out"
source "$(dirname "$0")/xvfb_lib.sh"

# start OPTIONS...: runs the program in a window and waits for the window; the pointer goes to
# the window's bottom-right corner, which the comparisons leave out.
start() {
    run_program -window "$@"
    sleep 2
    size=$(xdotool getwindowgeometry "$window" | awk '/Geometry/ { print $2 }')
    width=${size%x*}
    height=${size#*x}
    xdotool mousemove --window "$window" $((width - 4)) $((height - 4))
    sleep 0.5
}



# golden_distance NAME [CROP]: the pixels of the shot (or its crop), the pointer's corner
# blacked out, that differ from the golden of that name.
golden_distance() {
    local name=$1 crop=${2:-}
    local shot="$work/$name.png" golden="$golden_dir/screens_$name.png"
    convert "$out/$name.png" -fill black \
        -draw "rectangle $((width - 40)),$((height - 40)) $width,$height" \
        ${crop:+-crop "$crop" +repage} "$shot"
    compare -metric AE -fuzz 3% "$shot" "$golden" null: 2>&1 || true
}

# matches NAME DESCRIPTION [CROP]: the shot (or its crop) against the golden of that name, taken
# again while the program is still drawing it; without a golden the shot becomes it.
matches() {
    local name=$1 what=$2 crop=${3:-}
    local golden="$golden_dir/screens_$name.png"
    if [ ! -f "$golden" ]; then
        convert "$out/$name.png" -fill black \
            -draw "rectangle $((width - 40)),$((height - 40)) $width,$height" \
            ${crop:+-crop "$crop" +repage} "$golden"
        echo "wrote $golden"
        return 0
    fi
    settles "$what" "$name" "v < 200" golden_distance "$name" "$crop"
}

# Mean brightness of a part of a shot.
mean() { convert "$out/$1.png" -crop "$2" +repage -format "%[fx:mean]" info:; }

# ends NAME [CODE]: the program ends by itself within ten seconds, with code CODE (0 unless
# given: a termination signal's run ends with 128 and the signal's number).
ends() {
    local want=${2:-0}
    for _ in $(seq 100); do
        kill -0 "$game" 2>/dev/null || break
        nap 0.1
    done
    local code=0
    if kill -0 "$game" 2>/dev/null; then
        code=99
        kill -KILL "$game" 2>/dev/null || true
        wait "$game" 2>/dev/null || true
    else
        wait "$game" || code=$?
    fi
    game=""
    check "$1 ends the program with code $want" "$code" "v == $want"
}

# stop: the termination signal ends the program without a question.
stop() {
    kill -TERM "$game"
    ends "the termination signal" 143
}

# ---- the cellar: pause ----
start -vexil "StartGame()"
sleep 2
xdotool key --window "$window" p
sleep 1
snap pause
matches pause "the pause screen matches its golden" 360x150+140+165
stop

# ---- the crate's label, an inset of the cellar, over the room ----
start -vexil "StartGame()"
sleep 2
console 'ShowInset("crate_label")'
snap inset
# The status line at the top fades on its own clock: left out.
matches inset "the crate's label inset matches its golden, its stamp above the label" 640x440+0+40
stop

# ---- the message box: the bar's cinematics button, three times ----
start -vexil "StartGame()"
# She says no line of her own meanwhile: while she speaks, the bar's buttons are disabled.
console 'StopFidget("WREN")'
console 'SetIdleGAS("WREN", "")'
# The bar is 240 x 64: a right click at (320, 200) puts its top-left at (200, 168) and its
# cinematics button at (280, 200); the pointer then goes back to its corner.
bar_shown() {
    snap bar_now
    convert "$out/bar_before.png" -crop 240x64+200+168 +repage "$work/bar_before.png"
    convert "$out/bar_now.png" -crop 240x64+200+168 +repage "$work/bar_now.png"
    local changed
    changed=$(compare -metric AE -fuzz 3% "$work/bar_before.png" "$work/bar_now.png" null: 2>&1 ||
        true)
    awk -v v="$changed" 'BEGIN { exit !(v > 5000) }'
}
# The cinematics button is blue when it takes clicks and grey while Wren still speaks (a busy
# machine plays her lines for longer).
button_enabled() {
    local blue
    blue=$(convert "$out/bar_now.png" -crop 14x14+284+202 +repage \
        -format "%[fx:mean.b-mean.r]" info:)
    awk -v v="$blue" 'BEGIN { exit !(v > 0.1) }'
}
cinematics() {
    local deadline=$((SECONDS + 90))
    while :; do
        snap bar_before
        xdotool mousemove --window "$window" 320 200 click 3
        # A busy machine may draw the bar seconds later: its button is clicked once it shows.
        await "$game" "$work/output.txt" 60 "the right-click bar showed" bar_shown
        button_enabled && break
        if ((SECONDS >= deadline)); then
            echo "FAIL: the bar's cinematics button stayed disabled for 90 s"
            failures=$((failures + 1))
            break
        fi
        # A click outside the bar closes it; it opens again a moment later.
        xdotool mousemove --window "$window" 5 470 click 1
        sleep 2
    done
    xdotool mousemove --window "$window" 290 210 click 1
    xdotool mousemove --window "$window" $((width - 4)) $((height - 4))
    sleep 1
}
# The message box's OK button, in the middle of its bottom, closes it.
ok() {
    xdotool mousemove --window "$window" 320 254 click 1
    xdotool mousemove --window "$window" $((width - 4)) $((height - 4))
    sleep 1
}
cinematics
snap message
matches message "the message box with the cinematics switched off matches its golden" 240x80+200+200
ok
cinematics
snap message_on
convert "$out/message.png" -crop 240x80+200+200 +repage "$work/box_off.png"
box_differs() {
    convert "$out/message_on.png" -crop 240x80+200+200 +repage "$work/box_on.png"
    compare -metric AE -fuzz 3% "$work/box_off.png" "$work/box_on.png" null: 2>&1 || true
}
# The box with the other text differs from the first in its words only.
settles "the second toggle shows its message box" message_on "v < 10000" box_differs
ok
cinematics
snap message_none
convert "$out/message.png" -crop 220x20+210+208 +repage "$work/off.png"
convert "$out/message_on.png" -crop 220x20+210+208 +repage "$work/on.png"
texts=$(compare -metric AE -fuzz 3% "$work/off.png" "$work/on.png" null: 2>&1 || true)
check "the second toggle's message tells the moves are on again" "$texts" "v > 20"
# The box's navy fill would cover the room there.
convert "$out/message.png" -crop 240x80+200+200 +repage "$work/box.png"
convert "$out/message_none.png" -crop 240x80+200+200 +repage "$work/none.png"
none=$(compare -metric AE -fuzz 6% "$work/box.png" "$work/none.png" null: 2>&1 || true)
check "the third toggle shows no message" "$none" "v > 8000"
stop

# ---- the insert-disc screen: the demo never shipped its third disc ----
start -vexil "StartGame()"
sleep 2
console 'NeedDiscResources(3)'
snap disc
# The console stays in the grab the screen is drawn over: only the picture is compared.
matches disc "the insert-disc picture for disc 3 matches its golden" 440x200+100+140
stop

# ---- a save's progress panel leaves the room as it was ----
start -vexil "StartGame()"
sleep 2
snap before_save
xdotool key --window "$window" ctrl+shift+grave
sleep 0.5
xdotool type --window "$window" --delay 40 'SaveGame("held.sav", "held")'
xdotool key --window "$window" Return
sleep 1
xdotool key --window "$window" ctrl+shift+grave
sleep 1
snap after_save
convert "$out/before_save.png" -crop 600x200+20+140 +repage "$work/before_panel.png"
panel_left() {
    convert "$out/after_save.png" -crop 600x200+20+140 +repage "$work/after_panel.png"
    compare -metric AE -fuzz 3% "$work/before_panel.png" "$work/after_panel.png" null: 2>&1 ||
        true
}
# The crate turns on its idle and the status line fades meanwhile: a few thousand pixels move;
# a panel left behind would cover 120,000.
settles "the room comes back where the progress panel lay" after_save "v < 4000" panel_left
stop

# ---- the death screen at 800 x 600, and the quit question it asks ----
start -size 800x600 -vexil "ShowDeathLayer()"
snap death
matches death "the death screen at 800 x 600 matches its golden"
xdotool key --window "$window" q
sleep 1
snap quit
matches quit "the quit question over the death screen matches its golden"
xdotool key --window "$window" y
ends "Y on the quit question"

# ---- the close-up ----
start -vexil 'InventoryInspect("CAMERA")'
snap closeup
# The status line at the top fades on its own clock: left out.
matches closeup "the camera's close-up matches its golden" 640x440+0+40
stop

# ---- the end screen ----
# Any input ends the end screen: the pointer waits off the window's place, so the window
# appearing under it cannot end the program before it is found.
xdotool mousemove 1000 740
start -vexil "FinishedScreen()"
snap finished
matches finished "the end screen matches its golden"
xdotool click --window "$window" 1
ends "a click on the end screen"

exit $((failures > 0))
