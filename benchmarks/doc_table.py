#!/usr/bin/env python3
"""Writes a benchmark's table into docs/benchmarks.md (or docs/DOC), between the lines <!-- NAME begin --> and
<!-- NAME end -->, with the date, the commit and the machine's cores it was measured on: doc_table.py NAME [DOC] < TABLE
TABLE is the table's Markdown rows, its header first. The rest of the file is left as it is; a file without the
two lines is refused (status 1), so that a renamed benchmark cannot write its figures nowhere.
"""
import datetime
import os
import re
import subprocess
import sys

name = sys.argv[1]
root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
path = os.path.join(root, "docs", sys.argv[2] if len(sys.argv) > 2 else "benchmarks.md")
table = sys.stdin.read().rstrip("\n")


def machine():
    model = ""
    for line in open("/proc/cpuinfo"):
        if line.startswith("model name"):
            model = " (" + re.sub(r"\s+", " ", line.split(":", 1)[1].strip()) + ")"
            break
    return f"{os.cpu_count()} cores{model}"


commit = subprocess.run(["git", "-C", root, "describe", "--always", "--dirty"], capture_output=True,
                        text=True).stdout.strip() or "no commit"
stamp = datetime.datetime.now(datetime.timezone.utc).strftime("%Y-%m-%d %H:%M UTC")
begin, end = f"<!-- {name} begin -->", f"<!-- {name} end -->"
text = open(path, encoding="utf-8").read()
pattern = re.compile(re.escape(begin) + r"\n.*?" + re.escape(end), re.S)
if not pattern.search(text):
    sys.exit(f"doc_table: {path} has no lines {begin} and {end}")
written = f"{begin}\nMeasured by `{name}` on {stamp}, commit {commit}, {machine()}:\n\n{table}\n{end}"
open(path, "w", encoding="utf-8").write(pattern.sub(lambda _: written, text))
print(f"{name}: the table in {os.path.relpath(path, root)} rewritten", file=sys.stderr)
