#!/usr/bin/env python3
"""Proves that source files and headers compile on their own, as the default build (no batches)
compiles them: a batched build hides a file that leans on what an earlier file of its batch
included.

    compile_alone.py BUILD [--all | --base REV] [-j N]

BUILD is a configured and built tree (its compile_commands.json and compiled headers are used;
each file is only parsed, with -fsyntax-only, so nothing is written there). By default only the
files that differ from REV are checked: each C++ file changed that the build compiles in a
batch, and each header changed, alone. REV defaults to where the branch left
"main" (or, on "main" itself, the commit before the last), so a branch is proved as it is
merged. --all checks every file. The exit status is 1 when a file does not compile alone; its
errors are printed.
"""

import argparse
import json
import os
import re
import shlex
import subprocess
import sys
from concurrent.futures import ThreadPoolExecutor

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
FOLDERS = ("app", "engine", "platform", "main", "tests", "tools", "bench", "fuzz")
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)


def git(*args):
    return subprocess.run(["git", "-C", ROOT, *args], capture_output=True, text=True,
                          check=False).stdout.strip()


def changed_files(base):
    """Paths relative to the checkout: changed since `base`, uncommitted or new."""
    names = set(git("diff", "--name-only", base, "--").splitlines())
    names |= set(git("ls-files", "--others", "--exclude-standard").splitlines())
    return {n for n in names if os.path.isfile(os.path.join(ROOT, n))}


def default_base():
    head = git("rev-parse", "HEAD")
    for main in ("main", "origin/main"):
        base = git("merge-base", "HEAD", main)
        if base and base != head:
            return base
    return "HEAD~1" if git("rev-parse", "--verify", "-q", "HEAD~1") else head


def file_commands(build):
    """Each C++ file of the checkout with the command that compiles its batch or itself, and
    whether the build already compiles it alone."""
    with open(os.path.join(build, "compile_commands.json")) as f:
        entries = json.load(f)
    commands = {}
    for entry in entries:
        path = entry["file"]
        if path.endswith(".hxx.cxx"):
            continue  # a compiled header of the target
        words = shlex.split(entry["command"])
        if "/unity/" in path and path.startswith(os.path.abspath(build)):
            with open(path) as f:
                included = INCLUDE.findall(f.read())
            for index, name in enumerate(included):
                # The first of a batch sees only the batch's own pragma before it.
                commands[name] = (words, entry["directory"], index == 0)
        elif path.startswith(ROOT + os.sep):
            commands[os.path.relpath(path, ROOT)] = (words, entry["directory"], True)
    return commands


def syntax_only(words, source):
    """The compile command parsing `source` (a path, or "-" for standard input) only."""
    out = []
    skip = False
    for i, word in enumerate(words):
        if skip:
            skip = False
            continue
        if word in ("-o", "-MF", "-MT", "-MQ"):
            skip = True
            continue
        if word in ("-c", "-MD", "-MMD") or word == words[-1]:
            continue
        out.append(word)
    if source == "-":
        out += ["-x", "c++"]
    return out + ["-fsyntax-only", source]


def command_for_header(header, commands):
    """The command of a C++ file in the header's folder, or the nearest folder above it."""
    folder = os.path.dirname(header)
    while folder:
        for name, command in commands.items():
            if os.path.dirname(name) == folder:
                return command
        folder = os.path.dirname(folder)
    return next(iter(commands.values()))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build")
    parser.add_argument("--all", action="store_true")
    parser.add_argument("--base")
    parser.add_argument("-j", type=int, default=os.cpu_count() or 2)
    args = parser.parse_args()
    commands = file_commands(args.build)
    every_header = sorted(
        os.path.relpath(os.path.join(d, f), ROOT)
        for top in FOLDERS for d, _, files in os.walk(os.path.join(ROOT, top))
        for f in files if f.endswith(".h"))
    if args.all:
        sources = {n for n, (_, _, alone) in commands.items() if not alone}
        headers = set(every_header)
        what = "every file"
    else:
        base = args.base or default_base()
        changed = changed_files(base)
        headers = {n for n in changed if n.endswith(".h") and n.split("/")[0] in FOLDERS}
        sources = {n for n in changed if n in commands}
        # A file the build compiles alone needs no second look.
        sources = {n for n in sources if not commands[n][2]}
        what = "the files changed since " + git("rev-parse", "--short", base)
    # A header of a folder this build compiles nothing of (the benchmarks or the fuzz targets in
    # a tree without them) needs that folder's include paths and generated files: the tree that
    # builds the folder checks it.
    built = {n.split("/")[0] for n in commands}
    headers = {n for n in headers if n.split("/")[0] in built}
    jobs = [("source", n) for n in sorted(sources)] + [("header", n) for n in sorted(headers)]

    def check(job):
        kind, name = job
        if kind == "source":
            words, directory, _ = commands[name]
            run = subprocess.run(syntax_only(words, os.path.join(ROOT, name)), cwd=directory,
                                 capture_output=True, text=True, check=False)
        else:
            words, directory, _ = command_for_header(name, commands)
            run = subprocess.run(syntax_only(words, "-"), cwd=directory, capture_output=True,
                                 text=True, check=False, input='#include "%s"\n' % name)
        return name, run.returncode, run.stderr

    failed = 0
    with ThreadPoolExecutor(max_workers=max(1, args.j)) as pool:
        for name, status, errors in pool.map(check, jobs):
            if status != 0:
                failed += 1
                print("%s does not compile alone:\n%s" % (name, errors))
    print("compiled alone: %d files and %d headers of %s, %d failed"
          % (len(sources), len(headers), what, failed))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
