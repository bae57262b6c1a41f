#!/usr/bin/env python3
"""A wrong figure planted in a copy of the docs fails the docs' check, named by its file and line: each figure the
check finds, one at a time, and the docs as they are pass.

Usage: planted_figures_test.py TREE BUILD
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile

tree, build = sys.argv[1:]
check = [sys.executable, os.path.join(tree, "scripts/doc_figures.py")]


def run(*arguments):
    return subprocess.run(check + list(arguments), capture_output=True, text=True)


listed = run("--list", tree, tree, build)
figures = [line.split("\t") for line in listed.stdout.splitlines()]
if listed.returncode != 0 or not figures:
    sys.exit(f"the check listed no figure (status {listed.returncode}): {listed.stderr}")

failures = []
with tempfile.TemporaryDirectory(prefix="planted_figures.") as scratch:
    docs = os.path.join(scratch, "docs_copy")
    for file, line, column, said in figures:
        shutil.rmtree(docs, ignore_errors=True)
        os.makedirs(os.path.join(docs, "docs"))
        shutil.copy(os.path.join(tree, "README.md"), docs)
        for name in os.listdir(os.path.join(tree, "docs")):
            if name.endswith(".md"):
                shutil.copy(os.path.join(tree, "docs", name), os.path.join(docs, "docs"))
        path = os.path.join(docs, file)
        lines = open(path, encoding="utf-8").read().split("\n")
        text, at = lines[int(line) - 1], int(column)
        assert text[at:at + len(said)] == said, (file, line, said)
        # One more than the tree has in its first number: "294 of 1280" -> "295 of 1280", "146.3 MHz" -> "147.3 MHz".
        wrong = re.sub(r"\d+", lambda m: str(int(m.group()) + 1), said, count=1)
        lines[int(line) - 1] = text[:at] + wrong + text[at + len(said):]
        open(path, "w", encoding="utf-8").write("\n".join(lines))
        result = run(docs, tree, build)
        expected = f"{file}:{line}: says {wrong}, the tree has {said}\n"
        if result.returncode != 1 or expected not in result.stdout:
            failures.append(f"{file}:{line}: {said} planted as {wrong}: status {result.returncode}, "
                            f"output {result.stdout!r}{result.stderr!r}")
    sound = run(tree, tree, build)
    if sound.returncode != 0:
        failures.append(f"the docs as they are: status {sound.returncode}: {sound.stdout}{sound.stderr}")

print(f"{len(figures)} figures planted wrong, one at a time")
for failure in failures:
    print(failure)
sys.exit(1 if failures else 0)
