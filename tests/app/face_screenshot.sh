#!/usr/bin/env bash
# The ego's face on screen: starts tq5 in a window under Xvfb with a new game and looks at the
# ego through the cellar's close "face" camera.
#   face_screenshot.sh PROGRAM OUTPUT_DIR [GOLDEN]
#     She stands still at the door (no idle fidget, no eye jitter) and is shot for a while:
#     she blinks on her own; a glance moves her eyes aside; then she speaks a line and her
#     mouth follows the speech. Every shot differs from the first only inside her face. The
#     first shot's face matches the golden within a small tolerance; without a golden file
#     the shot is written there instead.
# Exits 77 (skipped) when Xvfb, xwd, xdotool or ImageMagick is missing.
set -euo pipefail
program=$1
out=$2
golden=${3:-}
mkdir -p "$out"
source "$(dirname "$0")/xvfb_lib.sh"

# Her face on the 640 x 480 window, and her eyes and mouth in it.
face=220x200+200+100
eyes=110x30+265+170
mouth=80x30+280+235

"$program" -window -vexil "StartGame()" >"$work/output.txt" 2>&1 &
game=$!
wait_window
# The stage's first frames and the start-up status line are over.
sleep 6
console 'ForceCutToCameraAngle("face")'
console 'StopFidget("WREN")'
console 'SetIdleGAS("WREN", "")'
console 'DisableEyeJitter("WREN")'
sleep 1

# Raw dumps while she moves (PHASE COUNT SECONDS), turned into pictures afterwards.
dumps() {
    for i in $(seq "$2"); do
        xwd -silent -id "$window" >"$work/$1_$i.xwd"
        sleep "$3"
    done
}
dumps rest 30 0.2
console 'Glance("WREN", 100, 0, 4000)'
dumps glance 4 0.2
sleep 4
# A line of hers whose voice carries the mouth keys heard in it.
console 'StartDialogueNoFidgets("dmo0000001", 1)'
dumps talk 12 0.15
kill -TERM "$game"
wait "$game" || true
game=""
for f in "$work"/*.xwd; do
    convert "xwd:$f" "$out/face_$(basename "$f" .xwd).png"
done

crop() { convert "$out/face_$1.png" -crop "$2" +repage "$3"; }
# Changed pixels inside a rectangle, and outside the face.
inside() {
    crop "$1" "$3" "$work/a.png"
    crop "$2" "$3" "$work/b.png"
    compare -metric AE -fuzz 6% "$work/a.png" "$work/b.png" null: 2>&1 || true
}
outside() {
    local w h x y
    read -r w h x y <<<"$(echo "$face" | tr 'x+' '  ')"
    for f in "$1" "$2"; do
        # The pointer's corner is left out with the face.
        convert "$out/face_$f.png" -fill black \
            -draw "rectangle $x,$y $((x + w - 1)),$((y + h - 1))" \
            -draw "rectangle 0,0 24,24" "$work/$f-out.png"
    done
    compare -metric AE -fuzz 6% "$work/$1-out.png" "$work/$2-out.png" null: 2>&1 || true
}
worst=0
changed() { # PHASE COUNT RECT: sets n, how many of the phase's shots differ there
    local i v o
    n=0
    for i in $(seq "$2"); do
        v=$(inside rest_1 "$1_$i" "$3")
        o=$(outside rest_1 "$1_$i")
        [ "$v" -gt 20 ] && n=$((n + 1))
        [ "$o" -gt "$worst" ] && worst=$o
    done
}
changed rest 30 "$eyes"
blinks=$n
changed glance 4 "$eyes"
glances=$n
changed talk 12 "$mouth"
words=$n
check "she blinks while she stands" "$blinks" "v >= 1"
check "her eyes glance aside" "$glances" "v >= 2"
check "her mouth moves while she speaks" "$words" "v >= 2"
check "the shots differ only inside her face" "$worst" "v < 30"
crop rest_1 "$face" "$out/face_golden_shot.png"
if [ -n "$golden" ] && [ ! -f "$golden" ]; then
    cp "$out/face_golden_shot.png" "$golden"
    echo "wrote $golden"
elif [ -n "$golden" ]; then
    differ=$(compare -metric AE -fuzz 6% "$out/face_golden_shot.png" "$golden" null: 2>&1 || true)
    check "her face matches the golden" "$differ" "v < 200"
fi
exit $((failures > 0))
