#!/usr/bin/env python3
"""A README block whose shown output no longer matches fails its test, named by the README's line: each block shown
whole, with one of its lines changed in a copy of the README (the last, where a run's verdict or its board's log is).

Usage: planted_readme_test.py README TREE BUILD
"""
import os
import subprocess
import sys
import tempfile

readme, tree, build = sys.argv[1:]
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from readme_blocks import blocks  # noqa: E402

runner = os.path.join(os.path.dirname(os.path.abspath(__file__)), "readme_blocks.py")
whole = {name: block for name, block in blocks(readme).items() if block[1] is not None and block[2] == "this"}
if not whole:
    sys.exit("no README block shows a command's whole output")
failures = []
lines = open(readme, encoding="utf-8").read().split("\n")
with tempfile.TemporaryDirectory(prefix="planted_readme.") as scratch:
    for name, (_, _, _, _, shown, marker_line) in whole.items():
        changed = list(lines)
        last = marker_line + len(shown)  # the block's last shown line, counted from 0
        changed[last] += " (changed)"
        copy = os.path.join(scratch, "README.md")
        open(copy, "w", encoding="utf-8").write("\n".join(changed))
        result = subprocess.run([sys.executable, runner, copy, tree, build, name], capture_output=True, text=True)
        expected = f"{copy}:{marker_line}: block {name}: its output's line {len(shown)} is "
        if result.returncode != 1 or expected not in result.stdout:
            failures.append(f"{name}: a changed line went unseen: status {result.returncode}, {result.stdout[:400]!r}")
print(f"{len(whole)} blocks with a line changed, one at a time")
for failure in failures:
    print(failure)
sys.exit(1 if failures else 0)
