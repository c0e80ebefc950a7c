#!/usr/bin/env bash
# The item screens that are games of their own, on screen under Xvfb and against goldens.
#   kit_screenshot.sh PROGRAM OUTPUT_DIR --kit GOLDEN
#     "-vexil" opens the fingerprint kit on the crate; a click takes the brush, a click on the
#     jar powders it, and a drag over the crate brings its print half up under the powdered
#     brush. The kit's picture matches the golden (without a golden file the shot is written
#     there instead).
#   kit_screenshot.sh PROGRAM OUTPUT_DIR --lsr GOLDEN
#     a new game; the console sets "LSRState" to 5 and inspects the LSR: the book opens at
#     page 3 with sign 4 finished and sign 6 an invisible click area, the status line shown at
#     the top until it fades; the book then matches the golden; Left turns back to page 1 and
#     Right twice comes back to page 3.
#   kit_screenshot.sh PROGRAM OUTPUT_DIR --laser GOLDEN
#     a new game; the console warps to the laser room by its code, and its beams come on as it
#     is entered; the console turns every head one place left, and the five beams draw the star, which matches the golden.
# Exits 77 (skipped) when Xvfb, xwd, xdotool or ImageMagick is missing.
set -euo pipefail
program=$1
out=$2
mode=$3
golden=${4:-}
mkdir -p "$out"
source "$(dirname "$0")/xvfb_lib.sh"
start() { # the script line the program runs at start
    run_program -window -vexil "$1"
    sleep 3
}
# A new game past the title screen.
new_game() {
    start ''
    xdotool key --window "$window" Return
    # The first time block's card shows its four seconds before the cellar.
    sleep 10
}
# Pixels of the two pictures that differ by more than a little, the pointer's corner left out.
differ() {
    convert "$1" -fill black -draw "rectangle 0 0 20 20" "$work/a.png"
    convert "$2" -fill black -draw "rectangle 0 0 20 20" "$work/b.png"
    compare -metric AE -fuzz 4% "$work/a.png" "$work/b.png" null: 2>&1 || true
}
# against_golden DESCRIPTION SHOT: the shot against the golden, taken again while the program is
# still drawing it.
against_golden() {
    if [ -n "$golden" ] && [ ! -f "$golden" ]; then
        cp "$out/$2.png" "$golden"
        echo "wrote $golden"
    elif [ -n "$golden" ]; then
        settles "$1" "$2" "v < 600" differ "$out/$2.png" "$golden"
    fi
}
# The top 30 rows of a shot against the golden's, where the status line shows.
top_differs() {
    convert "$out/$1.png" -crop 640x30+0+0 +repage "$work/$1-top.png"
    differ "$work/$1-top.png" "$work/golden-top.png"
}

if [ "$mode" = "--kit" ]; then
    start 'ShowFingerprintInterface("CRATE");'
    snap kit
    # The brush on the kit, then the powder jar.
    xdotool mousemove --window "$window" 200 380 click 1
    sleep 0.5
    xdotool mousemove --window "$window" 213 286 click 1
    sleep 0.5
    xdotool mousemove --window "$window" 490 220 mousedown 1
    for d in $(seq 1 40); do
        xdotool mousemove --window "$window" $((490 + (d % 8) * 3)) $((220 + (d % 5) * 3))
        nap 0.03
    done
    xdotool mouseup 1
    sleep 1
    snap brushed
    # The crate's print: its rings show on the brushed part only.
    print=$(convert "$out/brushed.png" -crop 40x40+475+205 +repage -colorspace gray -format "%[fx:maxima]" info:)
    clean=$(convert "$out/kit.png" -crop 40x40+475+205 +repage -colorspace gray -format "%[fx:maxima]" info:)
    check "brushing brings the print's light rings up" "$print" "v > 0.6"
    check "the crate shows no print before brushing" "$clean" "v < 0.6"
    against_golden "the half-brushed print matches its golden" brushed
    end_program
fi

if [ "$mode" = "--lsr" ]; then
    new_game
    # The console sets the sign in work to Gemini's neighbour and opens the book.
    console 'SetGameVariableInt("LSRState",5);InventoryInspect("LSR");'
    sleep 1
    snap opened
    # The book's screen becoming active shows the status line at the top for 3.5 s, then fades
    # it over a second; the book is compared once the line is gone.
    convert "$golden" -crop 640x30+0+0 +repage "$work/golden-top.png"
    TQ5_SETTLE_WAIT=3 settles "the status line shows at the top as the book opens" opened \
        "v > 300" top_differs opened
    sleep 5
    snap page3
    against_golden "the book opens at page 3 with Gemini finished, matching its golden" page3
    for _ in 1 2 3; do
        xdotool key --window "$window" Left
        sleep 0.3
    done
    sleep 0.5
    snap page1
    settles "Left turns back to the first page" page1 "v > 2000" differ "$out/page1.png" \
        "$out/page3.png"
    xdotool key --window "$window" Right
    sleep 0.3
    xdotool key --window "$window" Right
    sleep 1
    snap again
    settles "Right twice comes back to page 3" again "v < 100" differ "$out/page3.png" \
        "$out/again.png"
    end_program
fi

if [ "$mode" = "--laser" ]; then
    new_game
    # The room's code on the console's line warps there.
    console 'lzr'
    sleep 5
    snap entered
    # A turn asked for while another runs snaps that one first, so the five go one after another.
    console 'CallSceneFunction("turnL1");CallSceneFunction("turnL2");CallSceneFunction("turnL3");CallSceneFunction("turnL4");CallSceneFunction("turnL5");'
    sleep 4
    snap star
    against_golden "the five beams draw the star, matching its golden" star
    check "turning the heads moves the beams" "$(differ "$out/entered.png" "$out/star.png")" "v > 1000"
    end_program
fi
echo "unknown mode $mode"
exit 2
