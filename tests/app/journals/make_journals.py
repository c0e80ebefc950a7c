#!/usr/bin/env python3
"""Writes each "*.play" here as the "*.jrn" input journal the game replays.

A ".play" file is the player's input as steps, one a line, each at its time in milliseconds
after the program's start:

    # a comment (kept in the journal)
    400 key RETURN          a key pressed and let go (a key name below, a letter or a number)
    400 altkey F4           the same with Alt held (Alt+F4 asks the program to close)
    400 hold UP 600         a key held down for the time given, then let go
    400 keychar ESCAPE      a key pressed and let go as a keyboard types it: the character it
                            types (Escape's, Enter's, a letter's) comes between
    1500 click 263 300      the mouse moved to a point and the left button clicked there
    1500 rclick 263 300     the same with the right button
    1500 mclick 263 300     the same with the middle button
    1500 ctrlclick 263 300  the same left click with Ctrl held around it (a close look)
    400 ctrlkey LEFT        a key pressed and let go with Ctrl held around it (Ctrl+X cuts)
    1500 move 263 300       the mouse moved only
    1500 drag 480 210 520 250   the left button held at the first point and the mouse moved
                            through the rest, 20 ms a point, let go at the last
    1500 rdrag 480 210 520 250  the same with the right button held with the left (the
                            middle button for "mdrag"), both let go at the last point
    21500 console          Shift+Ctrl+` (the developer console)
    21600 type Quit()       the text as typed characters, 10 ms apart

Its points are on the screen the game shows in a 640 x 480 window, and each journal says so in
its first line ("screen 640 480"), so that a replay on another screen places them where they
were made. A ".play" file made on another screen says which before its first step:

    screen 800 600

and one whose player chose another screen size in the game says the new size before the first
step made on it (the same line, between the steps).

Run it after editing a ".play" file: python3 tests/app/journals/make_journals.py
"""
import pathlib
import sys

WM_KEYDOWN, WM_KEYUP, WM_CHAR = 256, 257, 258
WM_SYSKEYDOWN, WM_SYSKEYUP = 260, 261
ALT_DOWN = 1 << 29  # the key message's "context" bit: Alt is held
WM_MOUSEMOVE, WM_LBUTTONDOWN, WM_LBUTTONUP = 512, 513, 514
WM_RBUTTONDOWN, WM_RBUTTONUP = 516, 517
WM_MBUTTONDOWN, WM_MBUTTONUP = 519, 520
MK_LBUTTON, MK_RBUTTON, MK_CONTROL, MK_MBUTTON = 1, 2, 8, 16
KEYS = {"RETURN": 13, "ESCAPE": 27, "SPACE": 32, "TAB": 9, "SHIFT": 16, "CONTROL": 17,
        "BACKTICK": 192, "LEFT": 37, "UP": 38, "RIGHT": 39, "DOWN": 40, "BACK": 8,
        "HOME": 36, "END": 35, "DELETE": 46}
KEYS.update({f"F{n}": 111 + n for n in range(1, 13)})


def key_code(name, where):
    if name in KEYS:
        return KEYS[name]
    if len(name) == 1 and name.isalnum():
        return ord(name.upper())
    sys.exit(f"{where}: unknown key {name!r}")


def point(words, where):
    if len(words) != 2:
        sys.exit(f"{where}: a point is two numbers")
    x, y = int(words[0]), int(words[1])
    return (y << 16) | x


def events(line, where):
    at, _, rest = line.partition(" ")
    verb, _, args = rest.strip().partition(" ")
    at = int(at)
    if verb == "key":
        code = key_code(args.strip(), where)
        return [(at, WM_KEYDOWN, code, 0), (at + 30, WM_KEYUP, code, 0)]
    if verb == "keychar":
        code = key_code(args.strip(), where)
        return [(at, WM_KEYDOWN, code, 0), (at + 10, WM_CHAR, code, 0), (at + 30, WM_KEYUP, code, 0)]
    if verb == "ctrlkey":
        code, ctrl = key_code(args.strip(), where), KEYS["CONTROL"]
        return [(at, WM_KEYDOWN, ctrl, 0), (at + 10, WM_KEYDOWN, code, 0),
                (at + 40, WM_KEYUP, code, 0), (at + 50, WM_KEYUP, ctrl, 0)]
    if verb == "hold":
        words = args.split()
        if len(words) != 2 or not words[1].isdigit():
            sys.exit(f"{where}: a hold is a key and the milliseconds it is held")
        code = key_code(words[0], where)
        return [(at, WM_KEYDOWN, code, 0), (at + int(words[1]), WM_KEYUP, code, 0)]
    if verb == "altkey":
        code = key_code(args.strip(), where)
        return [(at, WM_SYSKEYDOWN, code, ALT_DOWN), (at + 30, WM_SYSKEYUP, code, ALT_DOWN)]
    if verb in ("click", "rclick", "mclick"):
        where_at = point(args.split(), where)
        down, up, button = {"click": (WM_LBUTTONDOWN, WM_LBUTTONUP, MK_LBUTTON),
                            "rclick": (WM_RBUTTONDOWN, WM_RBUTTONUP, MK_RBUTTON),
                            "mclick": (WM_MBUTTONDOWN, WM_MBUTTONUP, MK_MBUTTON)}[verb]
        return [(at, WM_MOUSEMOVE, 0, where_at), (at + 20, down, button, where_at),
                (at + 60, up, 0, where_at)]
    if verb == "ctrlclick":
        # Ctrl goes down before the pointer moves and comes up after the button, as a player's
        # hand does; the mouse messages carry it in their key flags.
        where_at, ctrl = point(args.split(), where), KEYS["CONTROL"]
        return [(at, WM_KEYDOWN, ctrl, 0), (at + 10, WM_MOUSEMOVE, MK_CONTROL, where_at),
                (at + 30, WM_LBUTTONDOWN, MK_LBUTTON | MK_CONTROL, where_at),
                (at + 70, WM_LBUTTONUP, MK_CONTROL, where_at), (at + 100, WM_KEYUP, ctrl, 0)]
    if verb == "move":
        return [(at, WM_MOUSEMOVE, 0, point(args.split(), where))]
    if verb in ("drag", "rdrag", "mdrag"):
        numbers = args.split()
        if len(numbers) < 4 or len(numbers) % 2:
            sys.exit(f"{where}: a drag is two points or more")
        points = [point(numbers[i:i + 2], where) for i in range(0, len(numbers), 2)]
        # The second button goes down first and comes up last, at the drag's ends.
        down, up, extra = {"drag": (None, None, 0), "rdrag": (WM_RBUTTONDOWN, WM_RBUTTONUP, MK_RBUTTON),
                           "mdrag": (WM_MBUTTONDOWN, WM_MBUTTONUP, MK_MBUTTON)}[verb]
        out = [(at, WM_MOUSEMOVE, 0, points[0])]
        if down is not None:
            out.append((at + 10, down, extra, points[0]))
        held = MK_LBUTTON | extra
        out.append((at + 20, WM_LBUTTONDOWN, held, points[0]))
        out += [(at + 20 * (i + 2), WM_MOUSEMOVE, held, p) for i, p in enumerate(points[1:])]
        end = at + 20 * (len(points) + 1)
        out.append((end, WM_LBUTTONUP, extra, points[-1]))
        if up is not None:
            out.append((end + 10, up, 0, points[-1]))
        return out
    if verb == "console":
        keys = [KEYS["SHIFT"], KEYS["CONTROL"], KEYS["BACKTICK"]]
        out = [(at + 10 * i, WM_KEYDOWN, k, 0) for i, k in enumerate(keys)]
        return out + [(at + 30 + 10 * i, WM_KEYUP, k, 0) for i, k in enumerate(reversed(keys))]
    if verb == "type":
        return [(at + 10 * i, WM_CHAR, ord(c), 0) for i, c in enumerate(args)]
    sys.exit(f"{where}: unknown step {verb!r}")


# The screen of the window the playthrough plays in.
SCREEN = (640, 480)


def convert(source):
    lines, last, screen, stepped = [], 0, SCREEN, False
    for number, raw in enumerate(source.read_text().splitlines(), 1):
        where = f"{source.name}:{number}"
        line = raw.strip()
        if not line:
            continue
        if line.startswith("#"):
            lines.append(line)
            continue
        if line.startswith("screen"):
            words = line.split()
            if len(words) != 3 or not all(w.isdigit() and int(w) > 0 for w in words[1:]):
                sys.exit(f"{where}: expected \"screen width height\"")
            if stepped:
                # The steps from here on were made on the screen the game changed to.
                lines.append(line)
            else:
                screen = (int(words[1]), int(words[2]))
            continue
        stepped = True
        for event in events(line, where):
            if event[0] < last:
                sys.exit(f"{where}: the step starts before the last one ended")
            last = event[0]
            lines.append(" ".join(str(v) for v in event))
    lines.insert(0, f"screen {screen[0]} {screen[1]}")
    source.with_suffix(".jrn").write_text("\n".join(lines) + "\n")


if __name__ == "__main__":
    for play in sorted(pathlib.Path(__file__).parent.glob("*.play")):
        convert(play)
