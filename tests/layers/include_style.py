#!/usr/bin/env python3
"""Holds the tree to its one include style: include_style.py [--write] SOURCE_ROOT. Every quoted include names the tree's
header by its path from the source root, or a test's own header by its path from tests/, or one of Verilator's by the
name Verilator gives it; none reaches a header through the includer's folder. Every header's guard is named for its
path (or, for a test's stand-in for a header of the same name, that header's guard). Prints FILE:LINE: why for each
one that is not, and exits 1. --write first puts each include that names a header by its name alone or from the
includer's folder in the style, where that names one header of the tree (after a merge that brings includes of the
old kind), then checks."""
import os
import re
import sys

arguments = sys.argv[1:]
write = "--write" in arguments
root = os.path.abspath([a for a in arguments if a != "--write"][0])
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


def in_style(source, header):
    return header[len("tests/"):] if header.startswith("tests/") and source.startswith("tests/") else header


def rewritten(source, lines):
    """The lines with each include put in the style where it names one header of the tree."""
    result = []
    for line in lines:
        m = include.match(line)
        if m and not names_a_header(source, m.group(1)):
            name = m.group(1)
            beside = os.path.normpath(os.path.join(os.path.dirname(source), name))
            named = headers_by_name.get(os.path.basename(name), [])
            header = beside if beside in named else (named[0] if len(named) == 1 else None)
            if header:
                line = line.replace(f'"{name}"', f'"{in_style(source, header)}"', 1)
        result.append(line)
    return result


faults = []
for path in every:
    with open(os.path.join(root, path), encoding="utf-8") as text:
        lines = text.read().split("\n")
    if write:
        fixed = rewritten(path, lines)
        if fixed != lines:
            with open(os.path.join(root, path), "w", encoding="utf-8") as text:
                text.write("\n".join(fixed))
            lines = fixed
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
