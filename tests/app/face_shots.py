#!/usr/bin/env python3
"""What changes in the face check's shots, measured in one pass over the frames the replay wrote.

    face_shots.py SHOTS OUT FACE EYES MOUTH REST GLANCE TALK

SHOTS holds the frames as "<moment>.bmp" (32-bit, as the replay writes them); REST, GLANCE and
TALK are comma lists of the moments of each phase; FACE, EYES and MOUTH are rectangles
"WxH+X+Y" on the frame. A pixel differs when one of its colour channels differs by more than 6%
of the full scale (ImageMagick's "compare -metric AE -fuzz 6%"), and a part has changed when
more than 20 of its pixels differ. Prints one "name value" a line:

    reference MOMENT  the shot at rest the others are measured against: the first, unless most
                      shots at rest differ from it in the eyes (it caught a blink); then the
                      first that differs from it
    blinks N          shots at rest whose eyes differ from the reference
    glances N         shots of the glance whose eyes differ
    words N           shots of the speech whose mouth differs
    outside N         the most pixels any shot differs by outside the face (the 25 pixels'
                      corner where a pointer may be left out)

and writes to OUT, to look at: the reference's face as face_golden_shot.png, and the whole
frame of the reference, of the first blink, of the glance's first changed shot and of the
speech's first changed shot as face_rest.png, face_blink.png, face_glance.png, face_talk.png.
Each frame is deleted once read. A frame that is missing or is no such picture ends the run
with code 1, naming the file.
"""
import os
import struct
import sys
import zlib

FUZZ = 0.06 * 255
CHANGED = 20
CORNER = 25


class Frame:
    """The pixels of a shot as rows of bytes, top row first, each pixel B, G, R, A."""

    def __init__(self, path):
        try:
            with open(path, "rb") as f:
                data = f.read()
        except OSError as error:
            sys.exit(f"{path}: cannot be read: {error.strerror}")
        if len(data) < 54 or data[:2] != b"BM":
            sys.exit(f"{path}: not a BMP picture")
        offset, = struct.unpack_from("<I", data, 10)
        self.width, height, _, bits, compression = struct.unpack_from("<iiHHI", data, 18)
        if bits != 32 or compression not in (0, 3) or self.width <= 0 or height == 0:
            sys.exit(f"{path}: not a 32-bit uncompressed BMP picture")
        self.height = abs(height)
        pitch = self.width * 4
        if offset + pitch * self.height > len(data):
            sys.exit(f"{path}: the picture is cut short")
        self.rows = [data[offset + pitch * y:offset + pitch * (y + 1)] for y in range(self.height)]
        if height > 0:  # stored bottom row first
            self.rows.reverse()

    def share(self, base):
        """Keeps the rows alike in the base as the base's own: a still scene costs little."""
        if (self.width, self.height) == (base.width, base.height):
            self.rows = [b if r == b else r for r, b in zip(self.rows, base.rows)]


def rect(text):
    size, _, place = text.partition("+")
    w, h = size.split("x")
    x, y = place.split("+")
    return int(w), int(h), int(x), int(y)


def differing(a, b, x0, x1):
    """How many pixels of the rows' stretch x0..x1 differ by more than the fuzz."""
    n = 0
    for x in range(x0 * 4, x1 * 4, 4):
        if (abs(a[x] - b[x]) > FUZZ or abs(a[x + 1] - b[x + 1]) > FUZZ or
                abs(a[x + 2] - b[x + 2]) > FUZZ):
            n += 1
    return n


def in_rect(a, b, area):
    w, h, x, y = area
    n = 0
    for row in range(y, y + h):
        ra, rb = a.rows[row], b.rows[row]
        if ra is not rb and ra[x * 4:(x + w) * 4] != rb[x * 4:(x + w) * 4]:
            n += differing(ra, rb, x, x + w)
    return n


def outside(a, b, face):
    w, h, x, y = face
    n = 0
    for row in range(a.height):
        ra, rb = a.rows[row], b.rows[row]
        if ra is rb or ra == rb:
            continue
        start = CORNER if row < CORNER else 0
        if y <= row < y + h:
            n += differing(ra, rb, start, x) + differing(ra, rb, x + w, a.width)
        else:
            n += differing(ra, rb, start, a.width)
    return n


def write_png(path, frame, area=None):
    w, h, x, y = area or (frame.width, frame.height, 0, 0)
    raw = bytearray()
    for row in frame.rows[y:y + h]:
        raw.append(0)
        pixels = row[x * 4:(x + w) * 4]
        rgb = bytearray(w * 3)
        rgb[0::3], rgb[1::3], rgb[2::3] = pixels[2::4], pixels[1::4], pixels[0::4]
        raw += rgb

    def chunk(kind, body):
        return (struct.pack(">I", len(body)) + kind + body +
                struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF))

    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 2, 0, 0, 0)))
        f.write(chunk(b"IDAT", zlib.compress(bytes(raw), 6)))
        f.write(chunk(b"IEND", b""))


def main():
    if len(sys.argv) != 9:
        sys.exit(__doc__)
    shots, out = sys.argv[1], sys.argv[2]
    face, eyes, mouth = (rect(text) for text in sys.argv[3:6])
    phases = [[int(m) for m in text.split(",") if m] for text in sys.argv[6:9]]
    frames = {}
    first = None
    for moment in (m for phase in phases for m in phase):
        path = os.path.join(shots, f"{moment}.bmp")
        frames[moment] = Frame(path)
        first = first or frames[moment]
        frames[moment].share(first)
        os.remove(path)
    rest, glance, talk = phases
    if any((f.width, f.height) != (first.width, first.height) for f in frames.values()):
        sys.exit(f"{shots}: the shots are not all of one size")

    reference = rest[0]
    unlike = [m for m in rest if in_rect(frames[reference], frames[m], eyes) > CHANGED]
    if len(unlike) > len(rest) // 2:
        reference = unlike[0]
    ref = frames[reference]

    def changed(phase, part):
        return [m for m in phase if in_rect(ref, frames[m], part) > CHANGED]

    blinks, glances, words = changed(rest, eyes), changed(glance, eyes), changed(talk, mouth)
    worst = max(outside(ref, frames[m], face) for m in frames)
    print("reference", reference)
    print("blinks", len(blinks))
    print("glances", len(glances))
    print("words", len(words))
    print("outside", worst)
    write_png(os.path.join(out, "face_golden_shot.png"), ref, face)
    write_png(os.path.join(out, "face_rest.png"), ref)
    for name, found in (("blink", blinks), ("glance", glances), ("talk", words)):
        if found:
            write_png(os.path.join(out, f"face_{name}.png"), frames[found[0]])


if __name__ == "__main__":
    main()
