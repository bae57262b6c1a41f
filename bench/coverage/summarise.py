#!/usr/bin/env python3
"""Merges the coverage tests' counts with verilator_coverage, prints line and toggle coverage per module, and fails
on any point not covered that the explanations file does not name (or that it names but is covered after all).

Usage: summarise.py VERILATOR_COVERAGE COUNTS_DIR EXPLANATIONS
A module built at a parameter value shows as MODULE@VALUE (uart_rx@104: CLKS_PER_BIT 104).
The explanations file (docs/coverage.md) names each hole in a table row: | `module` | line or toggle | `point` | why |
where a line's point is its FILE:LINE:COLUMN and what Verilator calls it (`uart_rx.v:57:25 if`), so that both arms of
a branch on one line count, and a toggle's is the signal's bit as Verilator names it (`timer[6]`).
Its figures, rows of | `module` | N of M | N of M | (lines, toggles), must be the counts': a row that is not fails,
named by its line. The merged counts go to COUNTS_DIR/merged.dat and the annotated sources to COUNTS_DIR/annotated.
"""
import glob
import os
import re
import subprocess
import sys


def points(path):
    """Yields (module, kind, point, count) for each coverage point of a .dat file."""
    for line in open(path, encoding="latin-1"):
        if not line.startswith("C '"):
            continue
        keys_text, count = line[3:].rsplit("' ", 1)
        keys = dict(item.split("\x02", 1) for item in keys_text.split("\x01") if item)
        kind, module = keys["page"].split("/", 1)
        # A module's copy at a parameter value: uart_rx__C68 is uart_rx at CLKS_PER_BIT 0x68 (104).
        module = re.sub(r"__C([0-9a-f]+)$", lambda found: f"@{int(found.group(1), 16)}", module)
        kind = "toggle" if kind == "v_toggle" else "line"
        if kind == "toggle":
            point = keys["o"]
        else:
            # The column and the comment tell apart the points of one line: the `if` and the `else` of
            # `if (line) state <= IDLE;` are two, each of which must be covered.
            point = f"{os.path.basename(keys['f'])}:{keys['l']}:{keys['n']} {keys['o']}"
        yield module, kind, point, int(count)


def coverage(path):
    """Maps (module, kind, point) to whether any instance of the module covers the point."""
    covered = {}
    for module, kind, point, count in points(path):
        key = (module, kind, point)
        covered[key] = covered.get(key, False) or count > 0
    return covered


def explained(path):
    rows = set()
    for line in open(path, encoding="utf-8"):
        found = re.match(r"^\| `([\w@]+)` \| (line|toggle) \| `([^`]+)` \|", line)
        if found:
            rows.add(found.groups())
    return rows


def figures(path):
    """Yields (line number, module, lines, toggles) for each row of the figures' table."""
    for n, line in enumerate(open(path, encoding="utf-8"), 1):
        found = re.match(r"^\| `([\w@]+)` \| (\d+ of \d+) \| (\d+ of \d+) \|$", line.rstrip("\n"))
        if found:
            yield (n,) + found.groups()


def main():
    tool, counts_dir, explanations = sys.argv[1:]
    inputs = sorted(glob.glob(os.path.join(counts_dir, "*_*.dat")))
    if not inputs:
        print(f"no coverage counts in {counts_dir}: the coverage tests did not run", file=sys.stderr)
        return 1
    merged = os.path.join(counts_dir, "merged.dat")
    subprocess.run([tool, "--write", merged] + inputs, check=True, stdout=subprocess.DEVNULL)
    subprocess.run([tool, "--annotate", os.path.join(counts_dir, "annotated"), merged], check=True,
                   stdout=subprocess.DEVNULL)

    # A point counts as covered when any instance of its module covers it.
    covered = coverage(merged)
    modules = sorted({key[0] for key in covered})
    print(f"{'module':<16} {'lines':>13} {'toggles':>13}")
    counted = {}
    for module in modules:
        cells = []
        for kind in ("line", "toggle"):
            of_kind = [hit for (m, k, _), hit in covered.items() if m == module and k == kind]
            cells.append(f"{sum(of_kind)} of {len(of_kind)}")
        counted[module] = tuple(cells)
        print(f"{module:<16} {cells[0]:>13} {cells[1]:>13}")
    wrong_figures = 0
    for n, module, lines, toggles in figures(explanations):
        if counted.get(module) != (lines, toggles):
            have = "no such module" if module not in counted else f"{counted[module][0]}, {counted[module][1]}"
            print(f"{explanations}:{n}: {module} says {lines}, {toggles}; the counts give {have}", file=sys.stderr)
            wrong_figures += 1

    holes = {key for key, hit in covered.items() if not hit}
    named = explained(explanations)
    unexplained = sorted(holes - named)
    stale = sorted(key for key in named if covered.get(key, True))
    for module, kind, point in unexplained:
        print(f"not covered, and not explained in {explanations}: {module} {kind} {point}", file=sys.stderr)
    for module, kind, point in stale:
        print(f"explained in {explanations} but covered, or no such point: {module} {kind} {point}", file=sys.stderr)
    print(f"{len(holes)} points not covered, each explained" if not unexplained and not stale else
          f"{len(unexplained)} points not covered without an explanation, {len(stale)} explanations stale")
    return 0 if not unexplained and not stale and not wrong_figures else 1


if __name__ == "__main__":
    sys.exit(main())
