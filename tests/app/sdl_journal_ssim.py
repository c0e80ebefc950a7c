#!/usr/bin/env python3
"""The structural similarity of two frames' luminance, as the render paths' comparison asks.

    sdl_journal_ssim.py FIRST.png SECOND.png [--map OUT.pgm]

prints the mean SSIM (0..1, 1 for the same picture) over every 7 x 7 window of the frames'
luminance (Rec. 601 weights, 8 bits), with the usual constants (0.01 x 255)^2 and
(0.03 x 255)^2 and the sample covariance. With --map, the SSIM of each window is written as a
grey picture (white where the frames agree), centred on its window, for a look at where they
differ. Both frames must have the same size. ImageMagick's convert reads the pictures.
"""
import itertools
import subprocess
import sys

WINDOW = 7
C1 = (0.01 * 255) ** 2
C2 = (0.03 * 255) ** 2


def luminance(path):
    """The frame's luminance rows (lists of ints 0..255) through convert's PGM output."""
    data = subprocess.run(
        ["convert", path, "-alpha", "off", "-grayscale", "Rec601Luma", "-depth", "8", "pgm:-"],
        check=True, stdout=subprocess.PIPE).stdout
    # Header: "P5", width, height, maxval, each ended by white space.
    fields, pos = [], 0
    while len(fields) < 4:
        while data[pos:pos + 1].isspace():
            pos += 1
        start = pos
        while not data[pos:pos + 1].isspace():
            pos += 1
        fields.append(data[start:pos])
    pos += 1
    if fields[0] != b"P5" or int(fields[3]) != 255:
        sys.exit(f"{path}: unexpected picture data from convert")
    width, height = int(fields[1]), int(fields[2])
    pixels = data[pos:pos + width * height]
    return width, height, [list(pixels[y * width:(y + 1) * width]) for y in range(height)]


def window_sums(rows):
    """The sum of every WINDOW x WINDOW window: rows of (width - WINDOW + 1) values."""
    across = []
    for row in rows:
        running = [0, *itertools.accumulate(row)]
        across.append([b - a for a, b in zip(running, running[WINDOW:])])
    out = []
    columns = list(zip(*across))
    for column in columns:
        running = [0, *itertools.accumulate(column)]
        out.append([b - a for a, b in zip(running, running[WINDOW:])])
    return [list(r) for r in zip(*out)]


def ssim(first, second):
    """Mean SSIM and the per-window rows."""
    n = WINDOW * WINDOW
    sx = window_sums(first)
    sy = window_sums(second)
    sxx = window_sums([[v * v for v in r] for r in first])
    syy = window_sums([[v * v for v in r] for r in second])
    sxy = window_sums([[a * b for a, b in zip(r, s)] for r, s in zip(first, second)])
    rows, total, count = [], 0.0, 0
    for rx, ry, rxx, ryy, rxy in zip(sx, sy, sxx, syy, sxy):
        row = []
        for x, y, xx, yy, xy in zip(rx, ry, rxx, ryy, rxy):
            mx, my = x / n, y / n
            vx = (xx - x * mx) / (n - 1)
            vy = (yy - y * my) / (n - 1)
            cov = (xy - x * my) / (n - 1)
            v = ((2 * mx * my + C1) * (2 * cov + C2)) / ((mx * mx + my * my + C1) * (vx + vy + C2))
            row.append(v)
            total += v
        count += len(row)
        rows.append(row)
    return total / count, rows


def main():
    args = sys.argv[1:]
    map_path = None
    if "--map" in args:
        i = args.index("--map")
        map_path = args[i + 1]
        del args[i:i + 2]
    if len(args) != 2:
        sys.exit(__doc__)
    w1, h1, first = luminance(args[0])
    w2, h2, second = luminance(args[1])
    if (w1, h1) != (w2, h2):
        sys.exit(f"the frames differ in size: {w1}x{h1} and {w2}x{h2}")
    if w1 < WINDOW or h1 < WINDOW:
        sys.exit("the frames are smaller than the window")
    mean, rows = ssim(first, second)
    print(f"{mean:.4f}")
    if map_path:
        with open(map_path, "wb") as f:
            f.write(b"P5 %d %d 255\n" % (len(rows[0]), len(rows)))
            for row in rows:
                f.write(bytes(max(0, min(255, round(v * 255))) for v in row))


if __name__ == "__main__":
    main()
