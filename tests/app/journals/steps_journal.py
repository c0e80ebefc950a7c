#!/usr/bin/env python3
"""Writes each ".play" file named as the "*.jrn" input journal beside it.

The steps are those of make_journals.py, and one more:

    3000 hold UP 4000       the key pressed, and let go 4000 ms later

A check under Xvfb writes its few steps beside its assertions and replays them this way.
"""
import pathlib
import sys

sys.dont_write_bytecode = True  # nothing is left beside the journals
import make_journals  # noqa: E402

plain_steps = make_journals.events


def events(line, where):
    at, _, rest = line.partition(" ")
    verb, _, args = rest.strip().partition(" ")
    if verb != "hold":
        return plain_steps(line, where)
    words = args.split()
    if len(words) != 2 or not words[1].isdigit():
        sys.exit(f"{where}: hold wants a key and a length in ms")
    code = make_journals.key_code(words[0], where)
    return [(int(at), make_journals.WM_KEYDOWN, code, 0),
            (int(at) + int(words[1]), make_journals.WM_KEYUP, code, 0)]


if __name__ == "__main__":
    make_journals.events = events
    for play in sys.argv[1:]:
        make_journals.convert(pathlib.Path(play))
