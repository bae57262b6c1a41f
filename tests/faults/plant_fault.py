#!/usr/bin/env python3
"""Plants one fault of engine_faults.tsv in a copy of the folder of the file it changes, for a faulty engine's build.

Usage: plant_fault.py --list TABLE          prints each fault once: NAME, where it is planted (rtl or model), FILE
       plant_fault.py TABLE NAME ROOT OUT   copies ROOT/FILE's folder to OUT, FILE with the fault planted, and
                                            OUT/planted: "planted", or why not (its text is missing or not unique)
A fault that cannot be planted still gives a copy, unchanged, so that the build goes on and only the test that runs
the fault fails, saying why.
"""
import os
import re
import sys


def faults(table):
    """The table's faults in order: name -> list of (file, text, replacement); and the first line of each."""
    planted, first = {}, {}
    for number, line in enumerate(open(table, encoding="utf-8"), 1):
        line = line.rstrip("\n")
        if not line or line.startswith("#"):
            continue
        fields = line.split("\t")
        if len(fields) != 6 or not re.fullmatch(r"[A-Za-z0-9_]+", fields[0]):
            sys.exit(f"{table}:{number}: not NAME, CATCHER, FILE, TEXT, REPLACEMENT and WHAT, tab-separated")
        name, catcher, path, text, replacement, what = fields
        if name not in planted:
            first[name] = fields
        elif planted[name][0][0] != path:
            sys.exit(f"{table}:{number}: {name} changes two files")
        planted.setdefault(name, []).append((path, text.replace("\\n", "\n"), replacement.replace("\\n", "\n")))
    return planted, first


def write_whole(path, text):
    """Writes a file whole under its name: make may run this for each target that uses the copy at once, and a
    reader must never find a copy half written."""
    temporary = f"{path}.{os.getpid()}"
    with open(temporary, "w", encoding="utf-8") as f:
        f.write(text)
    os.replace(temporary, path)


def main():
    if sys.argv[1] == "--list":
        planted, _ = faults(sys.argv[2])
        for name, changes in planted.items():
            path = changes[0][0]
            print(name, "rtl" if path.startswith("rtl/") else "model", path)
        return
    table, name, root, out = sys.argv[1:]
    planted, _ = faults(table)
    changes = planted[name]
    # The whole folder of the file, so that its neighbours' includes find the planted copy.
    folder = os.path.dirname(os.path.join(root, changes[0][0]))
    os.makedirs(out, exist_ok=True)
    for neighbour in os.listdir(folder):
        if os.path.isfile(os.path.join(folder, neighbour)):
            write_whole(os.path.join(out, neighbour), open(os.path.join(folder, neighbour), encoding="utf-8").read())
    content = open(os.path.join(root, changes[0][0]), encoding="utf-8").read()
    status = "planted"
    for path, text, replacement in changes:
        found = content.count(text)
        if found != 1:
            status = f"its text occurs {found} times in {path}, not once: {text!r}"
            break
    else:
        for path, text, replacement in changes:
            content = content.replace(text, replacement)
    copy = os.path.join(out, os.path.basename(changes[0][0]))
    if status != "planted":
        content = open(os.path.join(root, changes[0][0]), encoding="utf-8").read()
    write_whole(copy, content)
    write_whole(os.path.join(out, "planted"), status + "\n")

main()
