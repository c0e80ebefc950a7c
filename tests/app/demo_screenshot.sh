#!/usr/bin/env bash
# The demo's room on screen: starts tq5 in a window under Xvfb and checks screenshots of it.
#   demo_screenshot.sh PROGRAM OUTPUT_DIR [PROGRAM OPTIONS...]
#     a shot after the first frames and one later in the camera's orbit: the crate is drawn,
#     the two moments differ, and (where the build draws scenes) the sky shows above the walls
#     and the lit floor below; closing the window ends the program with code 0.
#   demo_screenshot.sh PROGRAM OUTPUT_DIR --pause
#     P opens the pause layer: the room around its picture is dimmed and stands still; P again
#     lets the camera orbit on.
#   demo_screenshot.sh PROGRAM OUTPUT_DIR --camera
#     the player's camera: key 1 takes the view to the room's first named angle and the orbit
#     stops there; key 3 goes to another; the held forward key walks the camera until the
#     boundary stops it.
#   demo_screenshot.sh PROGRAM OUTPUT_DIR --button
#     the pause button in the top-right corner: resting on it shows its tool tip after the
#     delay; clicking it opens the pause layer as P does, and clicking again closes it.
#   demo_screenshot.sh PROGRAM OUTPUT_DIR --play
#     Enter on the title's picture starts a new game: the cellar's stage shows from its default
#     camera, which stands still, with the crate and the lit floor.
#   demo_screenshot.sh PROGRAM OUTPUT_DIR --title
#     the program opens on the title (compared with tests/app/golden/title.png, the pointer's
#     corner left out); Q ends the program with code 0.
#   demo_screenshot.sh PROGRAM OUTPUT_DIR --help [GOLDEN]
#     F1 opens the help screen in the middle over the room; Right turns to its second page, the
#     keys, which matches the golden (without a golden file the shot is written there instead);
#     Escape closes it, and F1 opens it again on the same page.
#   demo_screenshot.sh PROGRAM OUTPUT_DIR --walk [GOLDEN]
#     a new game, then a click on the floor behind the crate: the ego walks round the crate and
#     stops there; the picture after the stop matches the golden (the crate, which idles on its
#     own clock, left out). Without a golden file the shot is written there instead.
#   demo_screenshot.sh PROGRAM OUTPUT_DIR --inventory
#     I in the started game opens the inventory: Wren's two items as plates from the grid's
#     origin, equal to the committed picture, and the exit button; Escape closes it again.
#   demo_screenshot.sh PROGRAM OUTPUT_DIR --caption
#     with captions switched on (tq5.ini), a new game: the ego, standing still, speaks her line
#     and its caption shows at the bottom in her colour (fontcolor.txt: WREN is lime).
#   demo_screenshot.sh PROGRAM OUTPUT_DIR --timeblock [GOLDEN]
#     a new game, then the eye of the crate's verbs: the look moves the story to the early
#     afternoon, so the time-block screen plays its movies and shows the card, which matches
#     the golden (the pointer and the ticking dial left out); then the demo room shows. Without
#     a golden file the card's shot is written there instead.
#   demo_screenshot.sh PROGRAM OUTPUT_DIR --console [GOLDEN]
#     Shift+Ctrl+` over the title shows the developer console at its corner; "getflag" and a
#     space complete into a call template with the function's signature above it. The
#     console's corner matches the golden; without a golden file the shot is written there.
#     The console key again hides it.
#   demo_screenshot.sh PROGRAM OUTPUT_DIR --compare
#     the same still camera through the 3D device and through the software renderer, once the
#     crate's animation is over: the two pictures differ little on average.
# The program opens on the title; "-room" shows the demo's room over it, which every mode but
# --play looks at.
# Exits 77 (skipped) when Xvfb, xwd, xdotool or ImageMagick is missing.
set -euo pipefail
program=$1
out=$2
shift 2
mkdir -p "$out"
source "$(dirname "$0")/xvfb_lib.sh"

# shoot SECONDS NAME [SECONDS NAME ...] -- OPTIONS: runs the program with the options and saves
# a shot of its window at each moment (seconds after the window appears), then closes it.
shoot() {
    local moments=()
    while [ "$1" != "--" ]; do
        moments+=("$1")
        shift
    done
    shift
    run_program -window -room "$@"
    local waited=0
    for ((i = 0; i < ${#moments[@]}; i += 2)); do
        sleep $((moments[i] - waited))
        waited=${moments[i]}
        snap "${moments[i + 1]}"
    done
    # The termination signal ends the program cleanly, without the quit question a close of
    # the window asks in the game (Xvfb has no window manager to send a close).
    kill -TERM "$game"
    for _ in $(seq 200); do
        kill -0 "$game" 2>/dev/null || break
        sleep 0.1
    done
    if kill -0 "$game" 2>/dev/null; then
        echo "FAIL: the program did not end after its window was closed"
        failures=$((failures + 1))
        return
    fi
    local code=0
    wait "$game" || code=$?
    game=""
    check "the program ends with code 0 when closed" "$code" "v == 0"
}

if [ "${1:-}" = "--button" ]; then
    run_program -window -room
    # The tip's pale strip in the band left of the button.
    tip_light() { convert "$out/$1.png" -crop 200x50+400+0 +repage -fx "r>0.9&&g>0.9&&b>0.7" -format "%[fx:mean]" info:; }
    sleep 2
    xdotool mousemove --window "$window" 610 20
    sleep 0.3
    snap hover
    xdotool mousemove --window "$window" 612 22
    sleep 2
    snap tip
    check "no tip before the delay" "$(tip_light hover)" "v < 0.02"
    check "the tip shows after the delay" "$(tip_light tip)" "v > 0.05"
    xdotool click --window "$window" 1
    sleep 1.5
    snap paused
    middle=$(convert "$out/paused.png" -gravity center -crop 200x60+0+0 +repage -format "%[fx:mean]" info:)
    check "the click opens the pause layer" "$middle" "v < 0.3"
    xdotool click --window "$window" 1
    sleep 1.5
    snap resumed
    middle=$(convert "$out/resumed.png" -gravity center -crop 200x60+0+0 +repage -format "%[fx:mean]" info:)
    check "a second click closes it" "$middle" "v > 0.3"
    end_program
fi

if [ "${1:-}" = "--help" ]; then
    golden=${2:-}
    run_program -window -room
    sleep 2
    snap running
    xdotool key --window "$window" F1
    sleep 1
    snap help
    # The 400 x 300 panel in the middle of the 640 x 480 window, its fill a dark blue.
    panel() { convert "$out/$1.png" -crop 360x200+140+140 +repage -format "%[fx:mean.b - mean.r]" info:; }
    differ() { compare -metric AE -fuzz 3% "$1" "$2" null: 2>&1 || true; }
    # The panel is see-through and the room behind it moves: its ink (text, frame, buttons) is
    # what is compared, the pictures reduced to their bright pixels.
    ink() { convert "$1" -crop 400x300+120+90 +repage -colorspace gray -threshold 60% "$2"; }
    check "F1 opens the help screen in the middle" "$(panel help)" "v > 0.03"
    xdotool key --window "$window" Right
    sleep 1
    snap page2
    convert "$out/page2.png" -crop 400x300+120+90 +repage "$out/page2-panel.png"
    ink "$out/help.png" "$work/help-ink.png"
    ink "$out/page2.png" "$work/page2-ink.png"
    check "Right turns the page" "$(differ "$work/help-ink.png" "$work/page2-ink.png")" "v > 200"
    if [ -n "$golden" ] && [ -f "$golden" ]; then
        convert "$golden" -colorspace gray -threshold 60% "$work/golden-ink.png"
        check "page 2 matches the golden picture" "$(differ "$work/page2-ink.png" "$work/golden-ink.png")" "v < 300"
    elif [ -n "$golden" ]; then
        cp "$out/page2-panel.png" "$golden"
        echo "wrote $golden"
    fi
    xdotool key --window "$window" Escape
    sleep 1
    snap closed
    check "Escape closes the help screen" "$(panel closed)" "v < $(panel help) - 0.02"
    xdotool key --window "$window" F1
    sleep 1
    snap reopened
    ink "$out/reopened.png" "$work/reopened-ink.png"
    check "it opens again on page 2" "$(differ "$work/page2-ink.png" "$work/reopened-ink.png")" "v < 300"
    end_program
fi

if [ "${1:-}" = "--pause" ]; then
    run_program -window -room
    sleep 2
    snap running
    xdotool key --window "$window" p
    sleep 1
    snap paused1
    sleep 2
    snap paused2
    xdotool key --window "$window" p
    sleep 2
    snap resumed
    kill -TERM "$game"
    wait "$game" || true
    game=""
    # The pointer keeps its own animation while the game stands still; it sits where Xvfb put
    # it, in the middle of the window, which the comparison leaves out.
    for shot in paused1 paused2; do
        size=$(identify -format "%w %h" "$out/$shot.png")
        cx=$((${size% *} / 2))
        cy=$((${size#* } / 2))
        convert "$out/$shot.png" -fill black \
            -draw "rectangle $((cx - 24)),$((cy - 24)) $((cx + 48)),$((cy + 48))" "$work/$shot-room.png"
    done
    still=$(compare -metric AE -fuzz 3% "$work/paused1-room.png" "$work/paused2-room.png" null: 2>&1 || true)
    check "the paused room stands still" "$still" "v < 50"
    corner() { convert "$out/$1.png" -crop 60x60+0+0 +repage -format "%[fx:mean]" info:; }
    before=$(corner running)
    dimmed=$(corner paused1)
    check "the room around the pause picture is dimmed" "$(awk -v a="$dimmed" -v b="$before" 'BEGIN { print a / (b + 1e-6) }')" "v > 0.3 && v < 0.7"
    middle=$(convert "$out/paused1.png" -gravity center -crop 200x60+0+0 +repage -format "%[fx:mean]" info:)
    check "the pause picture is in the middle" "$middle" "v < 0.3"
    moved=$(compare -metric AE -fuzz 3% "$out/paused2.png" "$out/resumed.png" null: 2>&1 || true)
    check "after the pause the camera orbits on" "$moved" "v > 500"
    exit $((failures > 0))
fi

if [ "${1:-}" = "--camera" ]; then
    run_program -window -room
    differ() { compare -metric AE -fuzz 3% "$out/$1.png" "$out/$2.png" null: 2>&1 || true; }
    sleep 2
    snap orbit
    xdotool key --window "$window" 1
    sleep 2
    snap door1
    sleep 2
    snap door2
    xdotool key --window "$window" 3
    sleep 2
    snap crate
    xdotool keydown --window "$window" Up
    sleep 3
    xdotool keyup --window "$window" Up
    sleep 1
    snap walked1
    # Walk on until two shots in a row agree: the wall stops the camera however slowly the
    # frames come (sanitizers, software drawing, a busy machine); bounded by the tries.
    stopped=1000000
    for try in 1 2 3 4 5 6 7; do
        xdotool keydown --window "$window" Up
        sleep 4
        xdotool keyup --window "$window" Up
        sleep 1
        snap "walk$try"
        if [ "$try" -gt 1 ]; then
            stopped=$(differ "walk$((try - 1))" "walk$try")
            [ "$stopped" -lt 2000 ] && break
        fi
    done
    kill -TERM "$game"
    wait "$game" || true
    game=""
    check "key 1 takes the view to a named angle" "$(differ orbit door1)" "v > 2000"
    # The crate may still turn and the lamp blink: the view itself stands still.
    check "the orbit stops at the named angle" "$(differ door1 door2)" "v < 2000"
    check "key 3 goes to another angle" "$(differ door2 crate)" "v > 2000"
    check "the forward key walks the camera" "$(differ crate walked1)" "v > 2000"
    check "the boundary stops the walk" "$stopped" "v < 2000"
    exit $((failures > 0))
fi

if [ "${1:-}" = "--inventory" ]; then
    run_program -window
    sleep 2
    xdotool key --window "$window" Return
    sleep 3
    snap cellar
    xdotool key --window "$window" i
    sleep 2
    snap inventory
    golden="$(dirname "$0")/golden/inventory_plates.png"
    convert "$out/inventory.png" -crop 200x100+70+90 +repage "$out/plates.png"
    differs=$(compare -metric AE -fuzz 6% "$out/plates.png" "$golden" null: 2>&1 || true)
    check "the two held items show as plates from the grid's origin" "$differs" "v < 200"
    exit_button() { convert "$out/$1.png" -crop 60x30+5+445 +repage -format "%[fx:mean]" info:; }
    check "the exit button sits 35 pixels above the bottom" \
        "$(awk -v a="$(exit_button inventory)" -v b="$(exit_button cellar)" 'BEGIN { print a - b }')" \
        "v > 0.02 || v < -0.02"
    xdotool key --window "$window" Escape
    sleep 1
    snap closed
    gone=$(compare -metric AE -fuzz 6% "$out/cellar.png" "$out/closed.png" null: 2>&1 || true)
    check "Escape closes the inventory" "$gone" "v < 20000"
    end_program
fi

if [ "${1:-}" = "--caption" ]; then
    # The player's settings are read from the working directory.
    printf '[Engine]\r\nCaptions = 1\r\n' >"$work/tq5.ini"
    (cd "$work" && exec "$program" -window) >"$work/output.txt" 2>&1 &
    game=$!
    wait_window
    # The share of the bottom band drawn in the caption's lime (96, 255, 64).
    lime() {
        convert "$out/$1.png" -gravity south -crop 100%x15%+0+0 +repage \
            -fx "abs(r - 0.376) < 0.06 && g > 0.93 && abs(b - 0.251) < 0.06" -format "%[fx:mean]" info:
    }
    sleep 2
    xdotool key --window "$window" Return
    sleep 3
    snap entered
    shown=0
    for _ in $(seq 30); do
        sleep 1
        snap caption
        shown=$(lime caption)
        awk -v v="$shown" 'BEGIN { exit !(v > 0.002) }' && break
    done
    kill -TERM "$game"
    wait "$game" || true
    game=""
    check "no caption before the line" "$(lime entered)" "v < 0.0005"
    check "the line's caption shows in the speaker's colour" "$shown" "v > 0.002"
    exit $((failures > 0))
fi

if [ "${1:-}" = "--timeblock" ]; then
    golden=${2:-}
    run_program -window
    sleep 2
    xdotool key --window "$window" Return
    sleep 3
    snap cellar
    # The crate in the middle of the cellar, then the eye among the verbs the click offers.
    xdotool mousemove --window "$window" 314 226 click --window "$window" 1
    sleep 0.7
    xdotool mousemove --window "$window" 277 223 click --window "$window" 1
    # The card's cream dial shows once the closing movie is over.
    dial() { convert "$out/$1.png" -crop 150x150+245+85 +repage -format "%[fx:mean]" info:; }
    found=0
    for _ in $(seq 60); do
        sleep 0.25
        snap card
        if awk -v v="$(dial card)" 'BEGIN { exit !(v > 0.85) }'; then
            found=1
            break
        fi
    done
    check "the time-block card shows" "$found" "v == 1"
    # The pointer over the dial and the ticking dial at the card's foot are left out; so is
    # the pause button in the corner.
    blank() {
        convert "$1" -fill black -draw "rectangle 260,200 310,260" \
            -draw "rectangle 0,340 80,420" -crop 560x480+0+0 +repage "$2"
    }
    sleep 0.5
    snap card
    blank "$out/card.png" "$work/card-shot.png"
    if [ -n "$golden" ] && [ ! -f "$golden" ]; then
        cp "$work/card-shot.png" "$golden"
    elif [ -n "$golden" ]; then
        differs=$(compare -metric AE -fuzz 3% "$work/card-shot.png" "$golden" null: 2>&1 || true)
        check "the card matches its golden" "$differs" "v < 200"
    fi
    # Four seconds of card, the opening movie, then the demo room.
    sleep 8
    snap room
    differs=$(compare -metric AE -fuzz 3% "$out/cellar.png" "$out/room.png" null: 2>&1 || true)
    check "the demo room follows the screen" "$differs" "v > 2000"
    check "the card is gone" "$(dial room)" "v < 0.8"
    end_program
fi

if [ "${1:-}" = "--title" ]; then
    run_program -window
    sleep 2
    snap title
    # The pointer shows at the window's corner once the logo is over: left out.
    blank() { convert "$1" -fill black -draw "rectangle 0,0 40,40" "$2"; }
    blank "$out/title.png" "$work/title-shot.png"
    blank "$(dirname "$0")/golden/title.png" "$work/title-golden.png"
    differs=$(compare -metric AE -fuzz 3% "$work/title-shot.png" "$work/title-golden.png" null: 2>&1 || true)
    check "the title matches its golden" "$differs" "v < 200"
    xdotool key --window "$window" q
    for _ in $(seq 100); do
        kill -0 "$game" 2>/dev/null || break
        sleep 0.1
    done
    code=0
    if kill -0 "$game" 2>/dev/null; then
        code=99
    else
        wait "$game" || code=$?
    fi
    game=""
    check "Q on the title ends the program with code 0" "$code" "v == 0"
    exit $((failures > 0))
fi

if [ "${1:-}" = "--console" ]; then
    golden=${2:-}
    run_program -window
    # The console's place on the 640 x 480 window: 5% in from the corner, 45% wide.
    corner() { convert "$out/$1.png" -crop 300x64+26+18 +repage "$2"; }
    sleep 2
    snap title
    xdotool key --window "$window" ctrl+shift+grave
    sleep 0.5
    xdotool type --window "$window" --delay 60 "getflag"
    xdotool key --window "$window" space
    sleep 1
    snap console
    corner console "$out/console-corner.png"
    golden_check "the console with its completed call matches its golden" \
        "$out/console-corner.png" "$golden" 3% 150
    corner title "$work/title-corner.png"
    shown=$(compare -metric AE -fuzz 6% "$work/title-corner.png" "$out/console-corner.png" null: 2>&1 || true)
    check "the console key shows the console over the title" "$shown" "v > 3000"
    xdotool key --window "$window" ctrl+shift+grave
    sleep 1
    snap hidden
    corner hidden "$work/hidden-corner.png"
    gone=$(compare -metric AE -fuzz 6% "$work/title-corner.png" "$work/hidden-corner.png" null: 2>&1 || true)
    check "the console key again hides it" "$gone" "v < 200"
    end_program
fi

if [ "${1:-}" = "--play" ]; then
    run_program -window
    differ() { compare -metric AE -fuzz 3% "$out/$1.png" "$out/$2.png" null: 2>&1 || true; }
    sleep 2
    snap title
    xdotool key --window "$window" Return
    # The status line the new place shows at the top has faded by then.
    sleep 6
    snap cellar1
    sleep 2
    snap cellar2
    kill -TERM "$game"
    wait "$game" || true
    game=""
    check "Enter leaves the title's picture" "$(differ title cellar1)" "v > 2000"
    # The walls at the left, where neither the crate nor the idling ego moves anything.
    walls() { convert "$out/$1.png" -crop 200x350+0+50 +repage "$work/$1-walls.png"; }
    walls cellar1
    walls cellar2
    still=$(compare -metric AE -fuzz 3% "$work/cellar1-walls.png" "$work/cellar2-walls.png" null: \
            2>&1 || true)
    check "the cellar's camera stands still" "$still" "v < 200"
    crate=$(convert "$out/cellar1.png" \
            -fx "(g - r > 0.2 && g - b > 0.2) || (r > 0.55 && g > 0.45 && b < 0.25)" \
            -format "%[fx:mean]" info:)
    check "the crate stands in the cellar" "$crate" "v > 0.0004"
    floor=$(convert "$out/cellar1.png" -gravity south -crop 50%x20%+0+0 +repage \
            -format "%[fx:mean]" info:)
    check "the lit floor shows" "$floor" "v > 0.25"
    exit $((failures > 0))
fi

if [ "${1:-}" = "--walk" ]; then
    golden=${2:-}
    run_program -window
    differ() { compare -metric AE -fuzz 3% "$1" "$2" null: 2>&1 || true; }
    # The crate turns on its own clock; the comparison covers it over.
    hide_crate() { convert "$1" -fill black -draw "rectangle 286,198 358,264" "$2"; }
    sleep 2
    xdotool key --window "$window" Return
    sleep 3
    snap entered
    # The floor just behind the crate, seen from the cellar's default camera.
    xdotool mousemove --window "$window" 330 194 click --window "$window" 1
    # The game's clock runs slower than the wall's on a busy machine: shots every two seconds
    # until two in a row agree.
    sleep 6
    snap stopped1
    hide_crate "$out/stopped1.png" "$work/stopped1.png"
    moving=100000
    for _ in $(seq 20); do
        sleep 2
        snap stopped2
        hide_crate "$out/stopped2.png" "$work/stopped2.png"
        moving=$(differ "$work/stopped1.png" "$work/stopped2.png")
        awk -v v="$moving" 'BEGIN { exit !(v < 100) }' && break
        cp "$out/stopped2.png" "$out/stopped1.png"
        cp "$work/stopped2.png" "$work/stopped1.png"
    done
    kill -TERM "$game"
    wait "$game" || true
    game=""
    hide_crate "$out/entered.png" "$work/entered.png"
    check "the ego walked away from the door" "$(differ "$work/entered.png" "$work/stopped1.png")" "v > 300"
    check "the ego stands still after its walk" "$moving" "v < 100"
    if [ -n "$golden" ] && [ -f "$golden" ]; then
        hide_crate "$golden" "$work/golden.png"
        check "the stop matches the golden picture" "$(differ "$work/stopped1.png" "$work/golden.png")" "v < 400"
    elif [ -n "$golden" ]; then
        cp "$out/stopped1.png" "$golden"
        echo "wrote $golden"
    fi
    exit $((failures > 0))
fi

if [ "${1:-}" = "--compare" ]; then
    shoot 5 device -- -still -rasterizer hardware
    shoot 5 software -- -still -rasterizer software
    # Mean absolute difference of the channels (0..1); the paths may differ in filtering and
    # rounding, not in what they draw.
    mean=$(compare -metric MAE "$out/device.png" "$out/software.png" null: 2>&1 |
           sed 's/.*(\(.*\))/\1/' || true)
    check "the two render paths draw the room nearly alike" "$mean" "v < 0.047"
    exit $((failures > 0))
fi

shoot 2 first 4 second 5 third -- "$@"
# The crate's share of the picture: its green sides and its yellow top have colours nothing
# else in the room has. Which of its faces are lit and in view depends on where the orbit is
# at the moment of the shot, and so on how fast the program came up: the better shot counts.
crate=0
for shot in first second; do
    share=$(convert "$out/$shot.png" \
            -fx "(g - r > 0.2 && g - b > 0.2) || (r > 0.55 && g > 0.45 && b < 0.25)" \
            -format "%[fx:mean]" info:)
    crate=$(awk -v a="$crate" -v b="$share" 'BEGIN { print (b > a ? b : a) }')
done
check "the crate is drawn" "$crate" "v > 0.0004"
changed=$(compare -metric AE -fuzz 3% "$out/first.png" "$out/second.png" null: 2>&1 || true)
check "the orbit moves the view" "$changed" "v > 500"
# The signal lamp (a three-cel sequence, one cel a second, at 12,32) shows another cel in one
# of the later shots (taking a shot takes time, so the gaps are only roughly known).
lamp() {
    compare -metric AE -fuzz 3% "$out/$1.png[32x32+12+32]" "$out/$2.png[32x32+12+32]" null: 2>&1 ||
        true
}
changes=$(($(lamp first second) + $(lamp second third)))
check "the signal lamp changes its cel" "$changes" "v > 100"

# The room's own pixels need scene drawing for the path; the program logs whether it has it.
log=$(ls -t "$(dirname "$program")"/errors-*.log "$XDG_CONFIG_HOME"/*/errors-*.log 2>/dev/null |
      head -1 || true)
drawing=$(grep -h "Room scene drawing" "$log" 2>/dev/null | tail -1 || true)
if [ -z "$drawing" ] || [[ "$drawing" == *"drawing: none"* ]]; then
    echo "room checks skipped: no scene drawing for this path in this build"
else
    # Sky: the top tenth is blue. Floor: the lower middle is lit (not the clear colour).
    sky=$(convert "$out/first.png" -gravity north -crop 100%x10%+0+0 +repage \
          -format "%[fx:mean.b - mean.r]" info:)
    check "the sky shows above the walls" "$sky" "v > 0.15"
    floor=$(convert "$out/first.png" -gravity south -crop 50%x20%+0+0 +repage \
            -format "%[fx:mean]" info:)
    check "the lit floor shows" "$floor" "v > 0.25"
fi
exit $((failures > 0))
