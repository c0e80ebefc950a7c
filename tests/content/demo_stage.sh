#!/usr/bin/env bash
# The demo's data build, run in a scratch project of its own on a few sources of two kinds
# (texts packed as they are, tones made into sounds), shows that the archive follows the
# sources: a source deleted or renamed takes its output out of the archive at the next build,
# and the archive is then the one a fresh build of the same sources makes, byte for byte. A
# build with nothing changed does nothing, and a changed source remakes its output and the
# archive only. The packer refuses a list that names a missing file, with the list's line.
#   demo_stage.sh DATA_BUILD_CMAKE TOOLS_DIR SCRATCH_DIR CMAKE NINJA
# Exits 77 (skipped) when the system's DejaVu font, which the data build renders, is missing.
set -euo pipefail
content=$1
tools=$2
scratch=$3
cmake=$4
ninja=$5
if [ ! -f /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf ]; then
    echo "skipped: the DejaVu font is not installed"
    exit 77
fi

failures=0
check() { # what, condition (0 = holds)
    if [ "$2" = 0 ]; then
        echo "ok: $1"
    else
        echo "FAIL: $1"
        failures=$((failures + 1))
    fi
}
# 0 when the archive of a tree lists a name, else 1.
listed() {
    if "$tools/vrnls" "$1/main/core.vrn" | grep -qx "CORE $2"; then echo 0; else echo 1; fi
}

rm -rf "$scratch"
mkdir -p "$scratch/source/data/demo/sounds"
cat >"$scratch/source/CMakeLists.txt" <<CMAKE
cmake_minimum_required(VERSION 3.20)
project(demo_stage_check NONE)
foreach(tool mkscn mkmod mkact mkbnd mktex mkmul wavtone mkline mkfont vrnpack)
    add_executable(\${tool} IMPORTED)
    set_target_properties(\${tool} PROPERTIES IMPORTED_LOCATION $tools/\${tool})
endforeach()
include($content)
CMAKE
demo=$scratch/source/data/demo
# The build makes Wren's figure from the ego's models by name: they come along as they are.
cp "$(dirname "$content")/../data/demo/ego.model" "$(dirname "$content")/../data/demo/dor_ego.model" \
    "$demo/"
echo "kept as it is" >"$demo/keep.txt"
echo "deleted" >"$demo/gone.txt"
echo "renamed" >"$demo/old.txt"
echo "1800 40 22050 16 1" >"$demo/sounds/blip.tone"
echo "440 120 22050 16 1" >"$demo/sounds/hum.tone"

# A list naming what is not there is refused with its line, and no archive is written.
printf '%s\n' "$demo/keep.txt" "$demo/nowhere.txt" >"$scratch/bad.list"
code=0
"$tools/vrnpack" --files "$scratch/bad.list" "$scratch/bad.vrn" 2>"$scratch/bad.txt" || code=$?
named=$(grep -c "bad.list:2: .*nowhere.txt is not a file" "$scratch/bad.txt" || true)
check "a list naming a missing file is refused, named with its line (code $code)" \
    $((code != 1 || named != 1))
check "the refused list leaves no archive" $(if [ -e "$scratch/bad.vrn" ]; then echo 1; else echo 0; fi)

# Without the movie and voice tools: the sources here need none, and they take the most time.
configure() {
    "$cmake" -S "$scratch/source" -B "$1" -G Ninja -DCMAKE_MAKE_PROGRAM="$ninja" \
        -Ddemo_ffmpeg=OFF -Ddemo_espeak=OFF -Ddemo_lame=OFF >"$1.log" 2>&1 ||
        { cat "$1.log" >&2; exit 1; }
}
build() { # tree; prints the steps the build ran, one a line
    NINJA_STATUS="step " "$ninja" -C "$1" >"$1.build.log" 2>&1 || { cat "$1.build.log" >&2; exit 1; }
    # Every build re-checks the folders the sources are found in: that is no step of its own.
    grep '^step ' "$1.build.log" | grep -v 'Re-checking globbed directories' || true
}

tree=$scratch/incremental
configure "$tree"
build "$tree" >/dev/null
for name in KEEP.TXT GONE.TXT OLD.TXT BLIP.WAV HUM.WAV; do
    check "the first build packs $name" "$(listed "$tree" "$name")"
done

steps=$(build "$tree" | wc -l)
check "a build with nothing changed runs no step ($steps ran)" $((steps != 0))
sleep 1 # a file system with coarse times would not see the change
echo "1800 60 22050 16 1" >"$demo/sounds/blip.tone"
steps=$(build "$tree")
count=$(printf '%s' "$steps" | grep -c . || true)
check "a changed tone makes its sound and packs again, nothing else ($count steps)" \
    $((count != 2))

rm "$demo/gone.txt" "$demo/sounds/hum.tone"
mv "$demo/old.txt" "$demo/new.txt"
build "$tree" >/dev/null
for name in GONE.TXT OLD.TXT HUM.WAV; do
    check "after its source is gone, $name is not packed" $((1 - $(listed "$tree" "$name")))
done
for name in KEEP.TXT NEW.TXT BLIP.WAV; do
    check "after the deletions $name is still packed" "$(listed "$tree" "$name")"
done

fresh=$scratch/fresh
configure "$fresh"
build "$fresh" >/dev/null
same=0
cmp -s "$tree/main/core.vrn" "$fresh/main/core.vrn" || same=1
check "the rebuilt archive is the fresh build's, byte for byte" $same

[ "$failures" -gt 0 ] || rm -rf "$scratch"
exit $((failures > 0))
