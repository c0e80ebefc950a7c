#!/usr/bin/env python3
"""How loud a stretch of a disk audio file is.

    sdl_journal_audio.py FILE RATE ORIGIN_MS FROM_MS TO_MS [--tenths]

FILE holds 16-bit stereo frames at RATE a second, its first frame at tick 0 of a run whose
journal starts at ORIGIN_MS. Prints two numbers for the journal's stretch FROM_MS..TO_MS, cut
into tenths of a second: the share of those tenths whose RMS is at least 200 (sound a listener
hears), the largest RMS among them, and the mean RMS of the tenths heard (how loud the stretch
sounds, which one sharp click hardly moves). A stretch past the file's end counts as silence.
With --tenths it prints each tenth instead, its start and its RMS a line: what a failed check
shows of the sound around its stretch.
"""
import array
import math
import sys

LOUD = 200
WINDOW_MS = 100


def main():
    path, rate, origin, start, end = sys.argv[1], *map(int, sys.argv[2:6])
    tenths = sys.argv[6:] == ["--tenths"]
    samples = array.array("h")
    with open(path, "rb") as f:
        samples.frombytes(f.read())
    if sys.byteorder == "big":
        samples.byteswap()
    loud = 0
    windows = 0
    largest = 0.0
    heard = 0.0
    for at in range(start, end, WINDOW_MS):
        first = max(0, (origin + at) * rate // 1000 * 2)
        last = max(0, (origin + min(at + WINDOW_MS, end)) * rate // 1000 * 2)
        part = samples[first:last]
        rms = math.sqrt(sum(s * s for s in part) / len(part)) if part else 0.0
        if tenths:
            print("%d %.0f" % (at, rms))
        windows += 1
        loud += rms >= LOUD
        heard += rms if rms >= LOUD else 0.0
        largest = max(largest, rms)
    if not tenths:
        print("%.3f %.0f %.0f" % (loud / max(windows, 1), largest, heard / max(loud, 1)))


if __name__ == "__main__":
    main()
