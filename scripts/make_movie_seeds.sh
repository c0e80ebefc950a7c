#!/usr/bin/env bash
# Writes the movie fuzz target's seeds with the system's ffmpeg: small AVI files from its test
# pattern, each behind the target's choice byte (player, doubling, sound, pitch, format, step).
set -euo pipefail
cd "$(dirname "$0")/.."
out=fuzz/seeds/movie_container
mkdir -p "$out"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
seed() { # choice name ffmpeg-arguments...
    local choice=$1 name=$2
    shift 2
    ffmpeg -nostdin -v error -y -f lavfi -i testsrc=rate=10:size="$1" "${@:2}" -frames:v 3 \
        -f avi "$tmp/$name"
    { printf "\\x$choice"; cat "$tmp/$name"; } >"$out/$name"
}
seed 00 raw.avi 16x12 -c:v rawvideo -pix_fmt bgr24
seed 0b mjpeg.bik 16x16 -c:v mjpeg
seed 36 msvideo1.avi 8x8 -c:v msvideo1
seed 5d sound.bik 16x12 -f lavfi -i sine=sample_rate=8000 -c:v mjpeg -c:a pcm_u8 -shortest
