#!/usr/bin/env python3
"""Prints which of the demo's scripts call which family of script commands, as Markdown.

A command's family comes from the source file its `Generics` method is written in (and, for the
camera's and the game data's files, from its name); a command whose handler shares another's
method (PlayFullScreenMovie and PlayMovie, LoopAnimation and StartAnimation) takes that method's
family. Each script file of data/demo is read for the commands it calls. Run it from the repository's top after the demo's scripts change:

    python3 scripts/script_families.py > docs/demo-scripts.md
"""
import pathlib
import re

ROOT = pathlib.Path(__file__).resolve().parent.parent
# The families in the order the listing shows them: (name, file stem, name pattern or None).
FAMILIES = [
    ("Walks", "generics_walk", None),
    ("Faces and moods", "generics_faces", None),
    ("Look-at", "generics_lookit", None),
    ("Fidgets", "generics_fidgets", None),
    ("Glides", "generics_camera", r"Glide"),
    ("Field of view and clipping", "generics_camera", r"FOV|Clip"),
    ("Camera cuts and cinematics", "generics_camera", r""),
    ("Inspections", "generics_inspect", None),
    ("Models", "generics_models", None),
    ("Animations and their waits", "generics_anim", None),
    ("Sounds and volumes", "generics_sound", None),
    ("Screens and full-screen movies", "generics_screens", None),
    ("Screens and full-screen movies", "generics", r"Movie"),
    ("Flags", "generics_flags", None),
    ("Topics and scores", "generics_game_data", r"Score|NounVerb|Topic"),
    ("Game variables", "generics_game_data", r""),
    ("Dialogue and conversations", "generics_dialogue", None),
    ("Inventory", "generics_inventory", None),
    ("Places and time", "generics_location", None),
    ("Timers", "generics_timers", None),
    ("Case logic", "generics_case_logic", None),
    ("Fingerprints", "generics_fingerprint", None),
]
SCRIPTS = ("*.vxl", "*.nvc", "*.sif", "*.seq")


def family_of():
    owner = {}
    for source in sorted((ROOT / "app/world/script").glob("generics*.cpp")):
        for name in re.findall(r"^int Generics::(\w+)\(", source.read_text(), re.M):
            owner[name] = source.stem
    # The handlers that add constants and call a shared method: the script's name, then the
    # method's, directly or through a helper of the same file that calls it.
    handlers = (ROOT / "app/world/script/script_functions.cpp").read_text()
    helpers = {}
    for name, body in re.findall(r"^int (\w+)\(XVexilCall& c(?:, [^)]*)?\) \{\n(.*?)^\}", handlers,
                                 re.M | re.S):
        called = re.search(r"G\(c\)\.(\w+)\(", body) or re.search(r"return (\w+)\(c", body)
        if called:
            helpers[name] = called.group(1)
    for name, method in helpers.items():
        seen = {name}
        while method not in owner and method in helpers and method not in seen:
            seen.add(method)
            method = helpers[method]
        if name not in owner and method in owner:
            owner[name] = owner[method]
    families = {}
    for name, stem in owner.items():
        for family, file_stem, pattern in FAMILIES:
            if file_stem == stem and (pattern is None or re.search(pattern, name)):
                families[name] = family
                break
        else:
            families[name] = "Other (" + stem.replace("generics_", "") + ")"
    return families


def main():
    families = family_of()
    uses = {}
    for pattern in SCRIPTS:
        for script in sorted((ROOT / "data/demo").glob(pattern)):
            text = "\n".join(line for line in script.read_text(errors="replace").splitlines()
                             if not line.lstrip().startswith("//"))
            for name in set(re.findall(r"\b([A-Z]\w+)\(", text)):
                if name in families:
                    uses.setdefault(families[name], {}).setdefault(script.name, set()).add(name)
    print("# Which demo script uses which family of script commands")
    print()
    print("Written by `python3 scripts/script_families.py > docs/demo-scripts.md` from the demo's")
    print("scripts (data/demo/*.vxl, *.nvc, *.sif, *.seq); run it again after they change. A")
    print("family without a script is one the demo does not call.")
    print()
    print("| Family | Script | Commands |")
    print("|---|---|---|")
    order = [family for family, _, _ in FAMILIES]
    order += sorted(set(families.values()) - set(order))
    for family in dict.fromkeys(order):
        scripts = uses.get(family)
        if not scripts:
            print(f"| {family} | (none) | |")
            continue
        for script, names in sorted(scripts.items()):
            print(f"| {family} | {script} | {', '.join(sorted(names))} |")


if __name__ == "__main__":
    main()
