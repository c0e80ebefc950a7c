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
#     Escape closes it, and F1 opens it again on the same page; Right twice turns to the last
#     page (quick save and load, a close look, the screen shot, the quit), which matches
#     tests/app/golden/help_page4.png (written there when missing).
#   demo_screenshot.sh PROGRAM OUTPUT_DIR --pointer
#     a new game, the pointer rested over the crate, then over the bare wall, then over the
#     floor: over the crate, a thing to look at, it is the magnifying glass (its pale blue lens
#     shows and no white arrow); over the wall and the floor, where there is nothing to use, the
#     plain white arrow without the lens.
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
#     a new game, then the eye of the crate's verbs, whose tip shows under the resting pointer
#     (tests/app/golden/tip_verb_tip.png): the look moves the story to the early afternoon, so
#     the time-block screen plays its movies and shows the card with its continue and save
#     buttons, which matches the golden (the pointer and the ticking dial left out); the card
#     waits past its four seconds until C, the continue button's tip showing under the resting
#     pointer (tests/app/golden/tip_waiting.png), then the demo room shows. Without a golden
#     file the shot is written there instead.
#   demo_screenshot.sh PROGRAM OUTPUT_DIR --console [GOLDEN]
#     Shift+Ctrl+` over the title shows the developer console at its corner; "getflag" and a
#     space complete into a call template with the function's signature above it. The
#     console's corner matches the golden; without a golden file the shot is written there.
#     The console key again hides it.
#   demo_screenshot.sh PROGRAM OUTPUT_DIR --record GOLDEN
#     a session typed at the window's keyboard is recorded (TQ5_RECORD_INPUT): the console key
#     over the title, "getflag" and a space. Replayed, the session's console matches the golden
#     of --console: each key typed its character once.
#   demo_screenshot.sh PROGRAM OUTPUT_DIR --compare
#     the same still camera through the 3D device and through the software renderer, once the
#     crate's animation is over, the software path at surface quality "High": the structural
#     similarity of the two pictures' luminance (sdl_journal_ssim.py) is at least 0.93.
# The program opens on the title; "-room" shows the demo's room over it, which the modes that
# do not start a game look at. Every mode but --record replays its input from a journal and
# takes its shots at the journal's moments, so that they follow the game, not the wall clock.
# Exits 77 (skipped) when Xvfb, xwd, xdotool, ImageMagick or python3 is missing.
set -euo pipefail
program=$1
out=$2
shift 2
mkdir -p "$out"
source "$(dirname "$0")/xvfb_lib.sh"

# The checks' input is a journal the program replays on its own clock, and their shots are the
# frames it draws at the journal's moments: what is on screen at a moment is the same however
# slowly the machine draws. A journal's last step, far ahead ("the end"), keeps a run going
# until the check ends it itself.
the_end="600000 move 1 1"

# Ends the program by the termination signal, which ends it cleanly, without the quit question
# a close of the window asks in the game (Xvfb has no window manager to send a close); counts
# a failure unless it ends within the limit with the code of a run the signal ended (128 + 15).
close_program() {
    kill -TERM "$game"
    for _ in $(seq 200); do
        program_running || break
        nap 0.1
    done
    if program_running; then
        echo "FAIL: the program did not end after its window was closed"
        failures=$((failures + 1))
        return
    fi
    local code=0
    wait "$game" || code=$?
    game=""
    check "the program ends with code 143 when closed by SIGTERM" "$code" "v == 143"
}

# shoot MOMENT NAME [MOMENT NAME ...] -- OPTIONS: runs the program on the demo's room with the
# options and keeps its frames at the moments (ms), then closes it.
shoot() {
    local moments=()
    while [ "$1" != "--" ]; do
        moments+=("$1")
        shift
    done
    shift
    journal idle <<<"$the_end"
    local times
    times=$(for ((i = 0; i < ${#moments[@]}; i += 2)); do echo "${moments[i]}"; done | paste -sd,)
    replay_program "$work/idle.jrn" "$times" -window -room "$@"
    for ((i = 0; i < ${#moments[@]}; i += 2)); do
        shot "${moments[i]}" "${moments[i + 1]}"
    done
    close_program
}

# first_shot CONDITION NAME MOMENT...: the first of the frames at the moments (already asked
# of the replay) for which CONDITION NAME holds, kept as $out/NAME.png; its moment is in
# $found_at, 0 when none held.
# tip_check SHOT DESCRIPTION CROP: the part of the shot where a tip shows matches its golden
# tests/app/golden/tip_SHOT.png (written there when missing).
tip_check() {
    local tip_golden
    tip_golden="$(dirname "$0")/golden/tip_$1.png"
    convert "$out/$1.png" -crop "$3" +repage "$work/tip_$1.png"
    if [ -f "$tip_golden" ]; then
        check "$2" "$(compare -metric AE -fuzz 3% "$work/tip_$1.png" "$tip_golden" null: 2>&1 ||
            true)" "v < 150"
    else
        cp "$work/tip_$1.png" "$tip_golden"
        echo "wrote $tip_golden"
    fi
}

first_shot() {
    local condition=$1 name=$2
    shift 2
    found_at=0
    for moment in "$@"; do
        shot "$moment" "$name"
        if "$condition" "$name"; then
            found_at=$moment
            return
        fi
    done
}

if [ "${1:-}" = "--button" ]; then
    journal button <<EOF
# The pointer on the pause button, then a little further along it.
2000 move 610 20
2300 move 612 22
# A click opens the pause layer, a second one closes it.
4300 click 612 22
5800 click 612 22
$the_end
EOF
    replay_program "$work/button.jrn" 2200,4200,5700,7300 -window -room
    # The tip's pale strip in the band left of the button.
    tip_light() { convert "$out/$1.png" -crop 200x50+400+0 +repage -fx "r>0.9&&g>0.9&&b>0.7" -format "%[fx:mean]" info:; }
    shot 2200 hover
    shot 4200 tip
    check "no tip before the delay" "$(tip_light hover)" "v < 0.02"
    check "the tip shows after the delay" "$(tip_light tip)" "v > 0.05"
    shot 5700 paused
    middle=$(convert "$out/paused.png" -gravity center -crop 200x60+0+0 +repage -format "%[fx:mean]" info:)
    check "the click opens the pause layer" "$middle" "v < 0.3"
    shot 7300 resumed
    middle=$(convert "$out/resumed.png" -gravity center -crop 200x60+0+0 +repage -format "%[fx:mean]" info:)
    check "a second click closes it" "$middle" "v > 0.3"
    end_program
fi

if [ "${1:-}" = "--help" ]; then
    golden=${2:-}
    journal help <<EOF
# F1 opens the help screen; Right turns its page; Escape closes it; F1 opens it again; Right
# twice turns to its last page, on saving and the keys beyond the game's commands.
2000 key F1
3000 key RIGHT
4000 key ESCAPE
5000 key F1
6500 key RIGHT
7500 key RIGHT
$the_end
EOF
    replay_program "$work/help.jrn" 1900,2900,3900,4900,6000,8400 -window -room
    shot 1900 running
    shot 2900 help
    # The 400 x 300 panel in the middle of the 640 x 480 window, its fill a dark blue.
    panel() { convert "$out/$1.png" -crop 360x200+140+140 +repage -format "%[fx:mean.b - mean.r]" info:; }
    differ() { compare -metric AE -fuzz 3% "$1" "$2" null: 2>&1 || true; }
    # The panel is see-through and the room behind it moves: its ink (text, frame, buttons) is
    # what is compared, the pictures reduced to their bright pixels.
    ink() { convert "$1" -crop 400x300+120+90 +repage -colorspace gray -threshold 60% "$2"; }
    check "F1 opens the help screen in the middle" "$(panel help)" "v > 0.03"
    shot 3900 page2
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
    shot 4900 closed
    check "Escape closes the help screen" "$(panel closed)" "v < $(panel help) - 0.02"
    shot 6000 reopened
    ink "$out/reopened.png" "$work/reopened-ink.png"
    check "it opens again on page 2" "$(differ "$work/page2-ink.png" "$work/reopened-ink.png")" "v < 300"
    # The last page names quick save and load, a close look, the screen shot and the quit.
    shot 8400 page4
    convert "$out/page4.png" -crop 400x300+120+90 +repage "$out/page4-panel.png"
    ink "$out/page4.png" "$work/page4-ink.png"
    page4_golden="$(dirname "$0")/golden/help_page4.png"
    if [ -f "$page4_golden" ]; then
        convert "$page4_golden" -colorspace gray -threshold 60% "$work/page4-golden-ink.png"
        check "page 4 matches the golden picture" \
            "$(differ "$work/page4-ink.png" "$work/page4-golden-ink.png")" "v < 300"
    else
        cp "$out/page4-panel.png" "$page4_golden"
        echo "wrote $page4_golden"
    fi
    end_program
fi

if [ "${1:-}" = "--pause" ]; then
    journal pause <<EOF
# The pointer rests in the middle of the window; P pauses the game and P again lets it go on.
100 move 320 240
2000 key P
5000 key P
$the_end
EOF
    replay_program "$work/pause.jrn" 1900,3000,4900,7000 -window -room
    shot 1900 running
    shot 3000 paused1
    shot 4900 paused2
    shot 7000 resumed
    kill -TERM "$game"
    wait "$game" || true
    game=""
    # The pointer keeps its own animation while the game stands still; it rests in the middle
    # of the window, which the comparison leaves out.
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
    journal camera <<EOF
# Key 1 takes the view to the first named angle, key 3 to another.
2000 key 1
6000 key 3
# The forward key held: the camera walks, then the wall stops it however long it is held.
8000 hold UP 3000
12000 hold UP 10000
23000 hold UP 4000
$the_end
EOF
    replay_program "$work/camera.jrn" 1900,4000,5900,7900,12000,23000,28000 -window -room
    differ() { compare -metric AE -fuzz 3% "$out/$1.png" "$out/$2.png" null: 2>&1 || true; }
    shot 1900 orbit
    shot 4000 door1
    shot 5900 door2
    shot 7900 crate
    shot 12000 walked1
    shot 23000 walked2
    shot 28000 walked3
    kill -TERM "$game"
    wait "$game" || true
    game=""
    check "key 1 takes the view to a named angle" "$(differ orbit door1)" "v > 2000"
    # The crate may still turn and the lamp blink: the view itself stands still.
    check "the orbit stops at the named angle" "$(differ door1 door2)" "v < 2000"
    check "key 3 goes to another angle" "$(differ door2 crate)" "v > 2000"
    check "the forward key walks the camera" "$(differ crate walked1)" "v > 2000"
    check "the boundary stops the walk" "$(differ walked2 walked3)" "v < 2000"
    exit $((failures > 0))
fi

if [ "${1:-}" = "--inventory" ]; then
    journal inventory <<EOF
# Enter on the title starts a new game in the cellar; I opens the inventory, Escape closes it.
2000 key RETURN
9000 key I
11000 key ESCAPE
$the_end
EOF
    replay_program "$work/inventory.jrn" 8900,10900,12000 -window
    shot 8900 cellar
    shot 10900 inventory
    golden="$(dirname "$0")/golden/inventory_plates.png"
    convert "$out/inventory.png" -crop 200x100+70+90 +repage "$out/plates.png"
    differs=$(compare -metric AE -fuzz 6% "$out/plates.png" "$golden" null: 2>&1 || true)
    check "the two held items show as plates from the grid's origin" "$differs" "v < 200"
    exit_button() { convert "$out/$1.png" -crop 60x30+5+445 +repage -format "%[fx:mean]" info:; }
    check "the exit button sits 35 pixels above the bottom" \
        "$(awk -v a="$(exit_button inventory)" -v b="$(exit_button cellar)" 'BEGIN { print a - b }')" \
        "v > 0.02 || v < -0.02"
    shot 12000 closed
    gone=$(compare -metric AE -fuzz 6% "$out/cellar.png" "$out/closed.png" null: 2>&1 || true)
    check "Escape closes the inventory" "$gone" "v < 20000"
    end_program
fi

if [ "${1:-}" = "--caption" ]; then
    printf '[Engine]\r\nCaptions = 1\r\n' >"$work/tq5.ini"
    journal caption <<EOF
# Enter on the title starts a new game; the ego speaks her line.
2000 key RETURN
$the_end
EOF
    # A frame a second once the new place shows, until the caption is there.
    moments=$(seq 10000 1000 44000)
    # The player's settings are read from the working directory: the program starts in it.
    cd "$work"
    replay_program "$work/caption.jrn" "9000,$(paste -sd, <<<"$moments")" -window
    # The share of the bottom band drawn in the caption's lime (96, 255, 64).
    lime() {
        convert "$out/$1.png" -gravity south -crop 100%x15%+0+0 +repage \
            -fx "abs(r - 0.376) < 0.06 && g > 0.93 && abs(b - 0.251) < 0.06" -format "%[fx:mean]" info:
    }
    shown_in() { awk -v v="$(lime "$1")" 'BEGIN { exit !(v > 0.002) }'; }
    shot 9000 entered
    first_shot shown_in caption $moments
    kill -TERM "$game"
    wait "$game" || true
    game=""
    check "no caption before the line" "$(lime entered)" "v < 0.0005"
    check "the line's caption shows in the speaker's colour" "$(lime caption)" "v > 0.002"
    exit $((failures > 0))
fi

if [ "${1:-}" = "--timeblock" ]; then
    golden=${2:-}
    journal timeblock <<EOF
# A new game; the crate in the middle of the cellar, then the pointer rests on the eye among
# the verbs the click offers, whose tip shows, and a click takes it. The afternoon's card
# waits for the player: the pointer rests on its continue button, whose tip shows; C goes on.
2000 key RETURN
9000 click 314 226
9100 move 277 223
10200 click 277 223
19000 move 128 452
21000 key C
$the_end
EOF
    # Frames a quarter of a second apart, until the card shows and for the room after it.
    moments=$(seq 10250 250 34000)
    replay_program "$work/timeblock.jrn" "8900,10100,$(paste -sd, <<<"$moments")" -window
    shot 8900 cellar
    shot 10100 verb_tip
    tip_check verb_tip "the eye's tip names its verb" 200x60+230+225
    # The card's cream dial shows once the closing movie is over.
    dial() { convert "$out/$1.png" -crop 150x150+245+85 +repage -format "%[fx:mean]" info:; }
    dial_shows() { awk -v v="$(dial "$1")" 'BEGIN { exit !(v > 0.85) }'; }
    first_shot dial_shows card $(seq 10250 250 25000)
    check "the time-block card shows" "$found_at" "v > 0"
    [ "$found_at" -gt 0 ] || end_program
    shot $((found_at + 500)) card
    # The pointer over the dial and the ticking dial at the card's foot are left out; so is
    # the pause button in the corner.
    blank() {
        convert "$1" -fill black -draw "rectangle 260,200 310,260" \
            -draw "rectangle 0,340 80,420" -crop 560x480+0+0 +repage "$2"
    }
    blank "$out/card.png" "$work/card-shot.png"
    if [ -n "$golden" ] && [ ! -f "$golden" ]; then
        cp "$work/card-shot.png" "$golden"
    elif [ -n "$golden" ]; then
        differs=$(compare -metric AE -fuzz 3% "$work/card-shot.png" "$golden" null: 2>&1 || true)
        check "the card matches its golden" "$differs" "v < 200"
    fi
    # The card waits past its four seconds, until C.
    shot 20750 waiting
    check "the card waits for C" "$(dial waiting)" "v > 0.85"
    tip_check waiting "the continue button's tip tells what it does" 240x60+100+380
    # C, the opening movie, then the demo room.
    shot 25500 room
    differs=$(compare -metric AE -fuzz 3% "$out/cellar.png" "$out/room.png" null: 2>&1 || true)
    check "the demo room follows the screen" "$differs" "v > 2000"
    check "the card is gone" "$(dial room)" "v < 0.8"
    end_program
fi

if [ "${1:-}" = "--title" ]; then
    journal title <<EOF
# Q on the title ends the program.
2000 key Q
$the_end
EOF
    replay_program "$work/title.jrn" 1900 -window
    shot 1900 title
    # The pointer shows at the window's corner once the logo is over: left out.
    blank() { convert "$1" -fill black -draw "rectangle 0,0 40,40" "$2"; }
    blank "$out/title.png" "$work/title-shot.png"
    blank "$(dirname "$0")/golden/title.png" "$work/title-golden.png"
    differs=$(compare -metric AE -fuzz 3% "$work/title-shot.png" "$work/title-golden.png" null: 2>&1 || true)
    check "the title matches its golden" "$differs" "v < 200"
    # The journal goes on far beyond the key: only the game's own quit ends the run this soon.
    # A program built with the sanitizers may take a while to draw the frames up to the key.
    for _ in $(seq 1200); do
        program_running || break
        nap 0.1
    done
    code=0
    if program_running; then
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
    journal console <<EOF
# Shift+Ctrl+\` shows the console; "getflag" and a space complete into a call template.
2000 console
2500 type getflag
2600 key SPACE
# The console key again hides it.
3600 console
$the_end
EOF
    replay_program "$work/console.jrn" 1900,3500,4600 -window
    # The console's place on the 640 x 480 window: 5% in from the corner, 45% wide.
    corner() { convert "$out/$1.png" -crop 300x64+26+18 +repage "$2"; }
    shot 1900 title
    shot 3500 console
    corner console "$out/console-corner.png"
    golden_check "the console with its completed call matches its golden" \
        "$out/console-corner.png" "$golden" 3% 150
    corner title "$work/title-corner.png"
    shown=$(compare -metric AE -fuzz 6% "$work/title-corner.png" "$out/console-corner.png" null: 2>&1 || true)
    check "the console key shows the console over the title" "$shown" "v > 3000"
    shot 4600 hidden
    corner hidden "$work/hidden-corner.png"
    gone=$(compare -metric AE -fuzz 6% "$work/title-corner.png" "$work/hidden-corner.png" null: 2>&1 || true)
    check "the console key again hides it" "$gone" "v < 200"
    end_program
fi

if [ "${1:-}" = "--play" ]; then
    journal play <<EOF
# Enter on the title's picture starts a new game.
2000 key RETURN
$the_end
EOF
    # The status line the new place shows at the top has faded by the first cellar frame.
    replay_program "$work/play.jrn" 1900,12000,14000 -window
    differ() { compare -metric AE -fuzz 3% "$out/$1.png" "$out/$2.png" null: 2>&1 || true; }
    shot 1900 title
    shot 12000 cellar1
    shot 14000 cellar2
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

if [ "${1:-}" = "--pointer" ]; then
    journal pointer <<EOF
# A new game; the pointer rests over the crate, over the left wall, over the floor.
2000 key RETURN
10000 move 321 236
12000 move 60 200
14000 move 263 340
$the_end
EOF
    replay_program "$work/pointer.jrn" 11500,13500,15500 -window
    shot 11500 crate
    shot 13500 wall
    shot 15500 floor
    kill -TERM "$game"
    wait "$game" || true
    game=""
    # The pixels of one colour in the 48 x 48 square round the pointer's point, whatever the
    # cursor's hot spot: the glass is held at its lens's middle, the arrow at its tip. The
    # arrow's white is told from the glass's paler rim by a closer match.
    pixels() {
        local fuzz=4%
        [ "$4" = "$arrow" ] && fuzz=2%
        convert "$out/$1.png" -crop "48x48+$(($2 - 24))+$(($3 - 24))" +repage -fuzz $fuzz \
            -fill "#FF00FF" -opaque "$4" -fill black +opaque "#FF00FF" -fill white \
            -opaque "#FF00FF" -format "%[fx:round(mean * w * h)]" info:
    }
    lens="#A0C8E8"
    arrow="#FFFFFF"
    check "over the crate the pointer is the glass: its lens shows" \
        "$(pixels crate 321 236 "$lens")" "v >= 15"
    check "over the crate the pointer is not the arrow" "$(pixels crate 321 236 "$arrow")" "v < 10"
    check "over the bare wall the pointer is the arrow" "$(pixels wall 60 200 "$arrow")" "v >= 40"
    check "over the bare wall no lens shows" "$(pixels wall 60 200 "$lens")" "v == 0"
    check "over the floor the pointer is the arrow" "$(pixels floor 263 340 "$arrow")" "v >= 40"
    check "over the floor no lens shows" "$(pixels floor 263 340 "$lens")" "v == 0"
    exit $((failures > 0))
fi

if [ "${1:-}" = "--walk" ]; then
    golden=${2:-}
    journal walk <<EOF
# A new game, then a click on the floor just behind the crate, seen from the cellar's
# default camera.
2000 key RETURN
9000 click 330 194
$the_end
EOF
    # Frames two seconds apart from six seconds after the click, until two in a row agree.
    moments=$(seq 15000 2000 55000)
    replay_program "$work/walk.jrn" "8900,$(paste -sd, <<<"$moments")" -window
    differ() { compare -metric AE -fuzz 3% "$1" "$2" null: 2>&1 || true; }
    # The crate turns on its own clock; the comparison covers it over.
    hide_crate() { convert "$1" -fill black -draw "rectangle 286,198 358,264" "$2"; }
    shot 8900 entered
    set -- $moments
    shot "$1" stopped1
    shift
    hide_crate "$out/stopped1.png" "$work/stopped1.png"
    moving=100000
    for moment in "$@"; do
        shot "$moment" stopped2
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

if [ "${1:-}" = "--record" ]; then
    golden=${2:-}
    # A session at the window's keyboard, recorded.
    rm -f "$TQ5_WINDOW_ID_FILE"
    TQ5_RECORD_INPUT="$work/typed.jrn" "$program" -window >"$work/output.txt" 2>&1 &
    game=$!
    wait_window
    # The title takes keys once its logo is over: its picture is then the golden's.
    blank() { convert "$1" -fill black -draw "rectangle 0,0 40,40" "$2"; }
    blank "$(dirname "$0")/golden/title.png" "$work/title-golden.png"
    titled=0
    for _ in $(seq 600); do
        snap live
        blank "$out/live.png" "$work/live.png"
        differs=$(compare -metric AE -fuzz 3% "$work/live.png" "$work/title-golden.png" null: 2>&1 || true)
        if awk -v v="$differs" 'BEGIN { exit !(v < 200) }'; then
            titled=1
            break
        fi
        nap 0.2
    done
    check "the title shows to type on" "$titled" "v == 1"
    xdotool key --window "$window" ctrl+shift+grave
    xdotool type --window "$window" --delay 60 "getflag"
    xdotool key --window "$window" space
    # The space's release is the session's last input: once the journal holds it, it is whole.
    recorded=0
    for _ in $(seq 1200); do
        if grep -q "^[0-9]* 257 32 " "$work/typed.jrn" 2>/dev/null; then
            recorded=1
            break
        fi
        nap 0.1
    done
    check "the journal holds the session's last key" "$recorded" "v == 1"
    kill -TERM "$game"
    wait "$game" || true
    game=""
    # The session replayed: its text completes into the same call, typed once.
    last=$(awk '!/^#/ && NF { t = $1 } END { print t + 0 }' "$work/typed.jrn")
    replay_program "$work/typed.jrn" $((last + 1000)) -window
    shot $((last + 1000)) replayed
    convert "$out/replayed.png" -crop 300x64+26+18 +repage "$out/replayed-corner.png"
    check "the replayed session's console matches the typed one's golden" \
        "$(compare -metric AE -fuzz 3% "$out/replayed-corner.png" "$golden" null: 2>&1 || true)" \
        "v < 150"
    end_program
fi
if [ "${1:-}" = "--compare" ]; then
    # The software path at its surface quality "High": there its surfaces take the level their
    # depth gives, as the device's take their finest, while at "Medium" every surface without
    # the keep-detail flag stands a level coarser. The device keeps its default.
    mkdir -p "$XDG_CONFIG_HOME/tq5"
    cat >"$XDG_CONFIG_HOME/tq5/user.hive" <<EOF
TQ5 settings hive 1

[Software\\Varnok On-Line\\Tobiah Brannoc 3 Demo\\Engine\\Software]
"Surface Quality"="High"
EOF
    shoot 5000 device -- -still -rasterizer hardware
    shoot 5000 software -- -still -rasterizer software
    # Structural similarity of the luminance (0..1): the paths may differ in filtering and
    # rounding, not in what they draw; a coarser texture or light, a hard shadow edge or a
    # missing surface spoils the structure of the windows it falls in.
    similarity=$(python3 "$(dirname "$0")/sdl_journal_ssim.py" "$out/device.png" \
                 "$out/software.png" || echo 0)
    check "the two render paths draw the room alike (SSIM)" "$similarity" "v >= 0.93"
    exit $((failures > 0))
fi

shoot 2000 first 4000 second 5000 third -- "$@"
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
