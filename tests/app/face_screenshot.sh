#!/usr/bin/env bash
# The ego's face on screen: starts tq5 in a window under Xvfb with a new game and looks at the
# ego through the cellar's close "face" camera.
#   face_screenshot.sh PROGRAM OUTPUT_DIR [GOLDEN]
#     She stands still at the door (no idle fidget, no eye jitter) and is shot for a while:
#     she blinks on her own; a glance moves her eyes aside; then she speaks a line and her
#     mouth follows the speech. Every shot differs from one at rest with open eyes (the
#     first, or the first after it when that one caught a blink) only inside her face; that
#     shot's face matches the golden within a small tolerance. Without a golden file the shot
#     is written there instead.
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

run_program -window -vexil "StartGame()"
# The stage's first frames and the start-up status line are over.
sleep 6
# Her idle rises on her toes, three units: at this camera the whole figure stands 30 pixels
# higher. Its script goes first, so that nothing starts it again once the fidget is stopped and
# every shot shows her standing.
console 'SetIdleGAS("WREN", "")'
console 'StopFidget("WREN")'
console 'DisableEyeJitter("WREN")'
console 'ForceCutToCameraAngle("face")'
sleep 1

# Raw dumps while she moves (PHASE COUNT SECONDS), turned into pictures afterwards.
dumps() {
    for i in $(seq "$2"); do
        xwd -silent -id "$window" >"$work/$1_$i.xwd"
        sleep "$3"
    done
}
# A blink shuts the lids for a few frames only: the shots follow each other closely.
dumps rest 80 0.02
console 'Glance("WREN", 100, 0, 4000)'
dumps glance 4 0.2
sleep 4
# A line of hers whose voice carries the mouth keys heard in it.
console 'StartDialogueNoFidgets("dmo0000001", 1)'
dumps talk 30 0.02
kill -TERM "$game"
wait "$game" || true
game=""
# Each dump once through ImageMagick: the shot to look at, its eyes and its mouth, and the shot
# outside her face (the pointer's corner left out with it).
read -r fw fh fx fy <<<"$(echo "$face" | tr 'x+' '  ')"
for f in "$work"/*.xwd; do
    name=$(basename "$f" .xwd)
    convert "xwd:$f" -define png:compression-level=1 \
        \( +clone -write "$out/face_$name.png" +delete \) \
        \( +clone -crop "$eyes" +repage -write "$work/$name-eyes.ppm" +delete \) \
        \( +clone -crop "$mouth" +repage -write "$work/$name-mouth.ppm" +delete \) \
        \( +clone -crop "$face" +repage -write "$work/$name-face.png" +delete \) \
        -fill black -draw "rectangle $fx,$fy $((fx + fw - 1)),$((fy + fh - 1))" \
        -draw "rectangle 0,0 24,24" "$work/$name-out.ppm"
    rm "$f"
done

# Changed pixels between two of the pictures above.
differ() { compare -metric AE -fuzz 6% "$work/$1" "$work/$2" null: 2>&1 || true; }
worst=0
# The shot the others are measured against: the first, unless it caught her in a blink.
reference=rest_1
changed() { # PHASE COUNT PART: sets n, how many of the phase's shots differ in that part
    local i v o
    n=0
    for i in $(seq "$2"); do
        v=$(differ "$reference-$3.ppm" "$1_$i-$3.ppm")
        o=$(differ "$reference-out.ppm" "$1_$i-out.ppm")
        if [ "$v" -gt 20 ]; then n=$((n + 1)); fi
        if [ "$o" -gt "$worst" ]; then worst=$o; fi
    done
}
changed rest 80 eyes
# Most of the shots at rest show her eyes open: when most differ from the first, the first is
# the blink, and the first that differs from it becomes the reference.
if [ "$n" -gt 40 ]; then
    for i in $(seq 2 80); do
        if [ "$(differ rest_1-eyes.ppm "rest_$i-eyes.ppm")" -gt 20 ]; then
            reference=rest_$i
            break
        fi
    done
    worst=0
    changed rest 80 eyes
fi
blinks=$n
changed glance 4 eyes
glances=$n
changed talk 30 mouth
words=$n
check "she blinks while she stands" "$blinks" "v >= 1"
check "her eyes glance aside" "$glances" "v >= 2"
check "her mouth moves while she speaks" "$words" "v >= 2"
check "the shots differ only inside her face" "$worst" "v < 30"
cp "$work/$reference-face.png" "$out/face_golden_shot.png"
golden_check "her face matches the golden" "$out/face_golden_shot.png" "$golden" 6% 200
exit $((failures > 0))
