#!/usr/bin/env python3
"""Moments of a journal named by its own comments.

    sdl_journal_moments.py JOURNAL MOMENT...

Prints each MOMENT in milliseconds from the program's start, one a line. A MOMENT is either a
number of milliseconds, or "TEXT@OFFSET": the time of the step whose comment (the "#" lines
above its events) holds TEXT, plus OFFSET milliseconds (a signed number; "TEXT" alone is the
step itself). A stretch "MOMENT:LENGTH" prints its start and its end. The journal's times may
move when its story is played anew; checks named by its comments move with them.
A TEXT that no comment holds, or more than one, ends the run with code 2 naming the journal.
"""
import re
import sys

STRETCH = re.compile(r"^(?P<moment>.+):(?P<length>\d+)$")
MOMENT = re.compile(r"^(?P<text>.*?)(?:@(?P<offset>[+-]\d+))?$")


def steps(path):
    """(comment, time) of each step: the comments above a run of events, and its first time."""
    found, comment, waiting = [], [], False
    with open(path, encoding="utf-8") as journal:
        for line in journal:
            line = line.strip()
            if line.startswith("#"):
                if not waiting:
                    comment = []
                comment.append(line[1:].strip())
                waiting = True
            elif line and waiting:
                found.append((" ".join(comment), int(line.split()[0])))
                waiting = False
    return found


def resolve(path, table, wanted):
    match = MOMENT.match(wanted)
    text, offset = match.group("text"), int(match.group("offset") or 0)
    if text.isdigit():
        return int(text) + offset
    times = [time for comment, time in table if text in comment]
    if len(times) != 1:
        sys.exit(f"{path}: {len(times)} steps say \"{text}\" (one must)")
    return times[0] + offset


def main():
    path = sys.argv[1]
    table = steps(path)
    for wanted in sys.argv[2:]:
        stretch = STRETCH.match(wanted)
        if stretch:
            start = resolve(path, table, stretch.group("moment"))
            print(start, start + int(stretch.group("length")))
        else:
            print(resolve(path, table, wanted))


if __name__ == "__main__":
    main()
