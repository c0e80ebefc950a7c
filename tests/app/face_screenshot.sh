#!/usr/bin/env bash
# The ego's face on screen: starts tq5 in a window under Xvfb with a new game and looks at the
# ego through the cellar's close "face" camera.
#   face_screenshot.sh PROGRAM OUTPUT_DIR [GOLDEN]
#     She stands still at the door (no idle fidget, no eye jitter) and is shot for a while:
#     she blinks on her own; a glance moves her eyes aside; then she speaks a line and her
#     mouth follows the speech. Every shot differs from one at rest with open eyes (the
#     first, or the first after it when that one caught a blink) only inside her face; that
#     shot's face matches the golden within a small tolerance. Without a golden file the shot
#     is written there instead. The shots to look at are written to OUTPUT_DIR (see
#     face_shots.py).
# The console lines are typed by a journal the program replays on its own clock, and the shots
# are the frames it draws at the journal's moments: a fixed step of 20 ms a frame, however
# slowly the machine draws them.
# Exits 77 (skipped) when Xvfb, xwd, xdotool, ImageMagick or python3 is missing.
set -euo pipefail
program=$1
out=$2
golden=${3:-}
mkdir -p "$out"
rm -f "$out"/face_*.png
source "$(dirname "$0")/xvfb_lib.sh"

# Her face on the 640 x 480 window, and her eyes and mouth in it.
face=220x200+200+100
eyes=110x30+265+170
mouth=80x30+280+235

# Her idle rises on her toes, three units: at this camera the whole figure stands 30 pixels
# higher. Its script goes first, so that nothing starts it again once the fidget is stopped and
# every shot shows her standing. The stage's first frames and the start-up status line are
# over by the first line.
journal face <<'EOF'
10000 console
10100 type SetIdleGAS("WREN", "")
10500 key RETURN
10700 type StopFidget("WREN")
11000 key RETURN
11200 type DisableEyeJitter("WREN")
11500 key RETURN
11700 type ForceCutToCameraAngle("face")
12100 key RETURN
12400 console
18000 console
18100 type Glance("WREN", 100, 0, 4000)
18500 key RETURN
18600 console
# A line of hers whose voice carries the mouth keys heard in it.
23000 console
23100 type StartDialogueNoFidgets("dmo0000001", 1)
23600 key RETURN
23700 console
600000 move 1 1
EOF
# A blink shuts the lids for a few frames only, and comes at least every four seconds: the
# shots at rest follow each other closely for longer than that. The glance lasts four seconds.
rest=$(seq -s, 13400 40 17760)
glance=$(seq -s, 18800 200 19400)
talk=$(seq -s, 23800 40 24960)
replay_program "$work/face.jrn" "$rest,$glance,$talk" -window -vexil "StartGame()"
# The frames are written in their order: the last one written, all are there.
await "$game" "$work/output.txt" "${TQ5_SHOT_WAIT:-240}" "its frame at 24960 ms was written" \
    shot_written "$work/shots/24960.bmp"
kill -TERM "$game" 2>/dev/null || true
wait "$game" || true
game=""

if ! python3 "$(dirname "$0")/face_shots.py" "$work/shots" "$out" "$face" "$eyes" "$mouth" \
    "$rest" "$glance" "$talk" >"$work/measures.txt"; then
    echo "FAIL: the shots cannot be measured"
    exit 1
fi
declare -A seen
while read -r name value; do
    seen[$name]=$value
done <"$work/measures.txt"
check "she blinks while she stands" "${seen[blinks]}" "v >= 1"
check "her eyes glance aside" "${seen[glances]}" "v >= 2"
check "her mouth moves while she speaks" "${seen[words]}" "v >= 2"
check "the shots differ only inside her face" "${seen[outside]}" "v < 30"
golden_check "her face matches the golden" "$out/face_golden_shot.png" "$golden" 6% 200
exit $((failures > 0))
