#!/usr/bin/env python3
"""Fails when a folder of the game layer includes a header of a folder above it.

The game layer's folders are stacked: ui < anim < actors < actions < world < screens. A folder
may include its own headers and those of the folders below it; a call upward goes through a
table the upper folder fills at start-up. The toolkit (app/ui) may include only engine/ and
platform/ headers besides its own. The world's rooms are stacked the same way inside it:
base < sound < camera < story < stage < demo < script < game.

Usage: check_layers.py SOURCE_ROOT
"""
import pathlib
import re
import sys

RANKS = {"ui": 0, "anim": 1, "actors": 2, "actions": 3, "world": 4, "screens": 5}
ROOMS = {name: rank for rank, name in
         enumerate(("base", "sound", "camera", "story", "stage", "demo", "script", "game"))}
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')


def folder_of(path):
    parts = pathlib.PurePosixPath(path).parts
    if len(parts) >= 2 and parts[0] == "app" and parts[1] in RANKS:
        return parts[1]
    return None


def room_of(path):
    """The world's room a path lies in; None outside the world's rooms."""
    parts = pathlib.PurePosixPath(path).parts
    if len(parts) >= 4 and parts[:2] == ("app", "world") and parts[2] in ROOMS:
        return parts[2]
    return None


def main():
    root = pathlib.Path(sys.argv[1])
    faults = []
    for path in sorted((root / "app").rglob("*")):
        if path.suffix not in (".h", ".cpp", ".inc") or not path.is_file():
            continue
        rel = path.relative_to(root).as_posix()
        mine = folder_of(rel)
        if mine is None:
            continue
        for number, text in enumerate(path.read_text(errors="replace").splitlines(), 1):
            match = INCLUDE.match(text)
            if not match:
                continue
            header = match.group(1)
            if header.startswith("."):
                faults.append(f"{rel}:{number}: relative include {header}")
                continue
            theirs = folder_of(header)
            if mine == "ui" and theirs != "ui" and not header.startswith(("engine/", "platform/")):
                rule = "the toolkit includes only engine/ and platform/ headers"
            elif theirs is not None and RANKS[theirs] > RANKS[mine]:
                rule = f"app/{mine} lies below app/{theirs}"
            elif (room_of(rel) is not None and room_of(header) is not None
                  and ROOMS[room_of(header)] > ROOMS[room_of(rel)]):
                rule = f"app/world/{room_of(rel)} lies below app/world/{room_of(header)}"
            else:
                continue
            faults.append(f"{rel}:{number}: includes {header}: {rule}")
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
