#!/usr/bin/env bash
# Remakes the MPEG seeds of the sound fuzz targets from a generated tone (needs wavtone from a
# build, and lame). The WAV and bit-stream seeds are small hand-made files; the sound-state
# seed is written by the sound tests: TQ5_AUDIO_SEED_DIR=fuzz/seeds/audio_sound_state test_audio.
set -euo pipefail
cd "$(dirname "$0")/seeds"
wavtone=${1:-../../build/test/tools/wavtone}
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
"$wavtone" "$dir/t.wav" 440 150 22050 16 1
lame --quiet -t -b 32 -m m "$dir/t.wav" "$dir/t.mp3"
lame --quiet -V 5 "$dir/t.wav" "$dir/v.mp3"
(printf '\x00\x00\x80'; cat "$dir/t.mp3") > audio_mpeg/cbr.bin
(printf '\x15\x10\x40'; cat "$dir/v.mp3") > audio_mpeg/vbr.bin
(printf '\x07'; cat "$dir/t.mp3") > audio_decompresser/cbr.bin
