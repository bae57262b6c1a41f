#!/usr/bin/env python3
"""Holds the tree to its one include style: include_style.py SOURCE_ROOT. Every quoted include names the tree's
header by its path from the source root, or a test's own header by its path from tests/, or one of Verilator's by the
name Verilator gives it; none reaches a header through the includer's folder. Every header's guard is named for its
path (or, for a test's stand-in for a header of the same name, that header's guard). Prints FILE:LINE: why for each
one that is not, and exits 1."""
import os
import re
import sys

root = os.path.abspath(sys.argv[1])
skipped = {".git", "build"}
verilator_name = re.compile(r"^(V\w+|verilated\w*)\.h$")
include = re.compile(r'^\s*#\s*include\s+"([^"]+)"')
guard = re.compile(r"^#ifndef (\w+)")


def sources():
    for folder, dirs, files in os.walk(root):
        relative = os.path.relpath(folder, root)
        if relative == ".":
            dirs[:] = [d for d in dirs if d not in skipped and not d.startswith(".")]
        for name in files:
            # The engine model is Verilator's output, which includes its own files by their names.
            if name.endswith((".h", ".cpp", ".h.in")) and not (relative == "engine" and name.startswith("V")):
                yield os.path.normpath(os.path.join(relative, name))


def guard_of(path):
    return re.sub(r"[^A-Z0-9]", "_", path.replace(".h.in", ".h").upper()) + "_"


def names_a_header(source, name):
    if ".." in name.split("/"):
        return False
    if "/" not in name:
        return bool(verilator_name.match(name))
    candidates = [name, name + ".in"]
    if source.startswith("tests/"):
        candidates += ["tests/" + name]
    return any(os.path.isfile(os.path.join(root, c)) for c in candidates if not c.startswith("tests/") or
               source.startswith("tests/"))


every = sorted(sources())
headers_by_name = {}
for path in every:
    if path.endswith((".h", ".h.in")):
        headers_by_name.setdefault(os.path.basename(path), []).append(path)
faults = []
for path in every:
    with open(os.path.join(root, path), encoding="utf-8") as text:
        lines = text.read().split("\n")
    for number, line in enumerate(lines, 1):
        m = include.match(line)
        if m and not names_a_header(path, m.group(1)):
            faults.append(f"{path}:{number}: \"{m.group(1)}\" is not a header's path from the source root"
                          + (" or from tests/" if path.startswith("tests/") else ""))
    if path.endswith((".h", ".h.in")):
        found = next((guard.match(line).group(1) for line in lines if guard.match(line)), None)
        allowed = {guard_of(p) for p in headers_by_name[os.path.basename(path)]}
        if found != guard_of(path) and found not in allowed - {guard_of(path)}:
            faults.append(f"{path}:1: include guard {found}, not {guard_of(path)}")
for fault in faults:
    print(fault)
if not every:
    print("include_style: no source found under " + root)
    sys.exit(1)
print(f"include_style: {len(every)} sources, {len(faults)} faults")
sys.exit(1 if faults else 0)
