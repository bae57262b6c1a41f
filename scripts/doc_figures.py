#!/usr/bin/env python3
"""Checks the figures in the docs that follow from the tree against the tree and its build.

Usage: doc_figures.py [--list | --write] DOCS TREE BUILD
  DOCS   the folder holding README.md and docs/ (the tree itself, or a copy of its docs)
  TREE   the source tree;  BUILD  its build tree (ctest's listing, the bitstreams' reports)
Each rule finds the figures it knows how to check, wherever they are; text it does not know is left alone. A wrong
figure is named as FILE:LINE: with what the docs say and what the tree has; status 1 then, or when no figure at all
was found (a checker that checks nothing proves nothing). --list prints each figure found as
FILE<TAB>LINE<TAB>COLUMN<TAB>FIGURE (the column counted from 0), for a test that plants wrong ones. --write puts
the tree's figure in place of each wrong one (after a merge or a change that adds tests), then checks again.
"""
import json
import os
import re
import subprocess
import sys


def doc_files(docs):
    names = ["README.md"] + sorted(os.path.join("docs", n) for n in os.listdir(os.path.join(docs, "docs"))
                                   if n.endswith(".md"))
    return [n for n in names if os.path.isfile(os.path.join(docs, n))]


def number(text):
    return int(text.replace(",", ""))


class Tree:
    """What the figures are checked against, each read once when first asked for."""

    def __init__(self, tree, build):
        self.tree, self.build, self._labels = tree, build, None

    def mutants(self):
        table = os.path.join(self.tree, "bench/formal/mutants.tsv")
        return sum(1 for line in open(table) if line.strip() and not line.startswith("#"))

    def label_counts(self):
        if self._labels is None:
            listing = subprocess.run(["ctest", "--test-dir", self.build, "--show-only=json-v1"], check=True,
                                     capture_output=True, text=True).stdout
            self._labels = {}
            for test in json.loads(listing)["tests"]:
                for p in test.get("properties", []):
                    if p["name"] == "LABELS":
                        for label in p["value"]:
                            self._labels[label] = self._labels.get(label, 0) + 1
        return self._labels

    def bitstream(self, board):
        """Cells used and available, nextpnr's and icetime's MHz of the bitstream as flashed (104 clocks a bit)."""
        out = os.path.join(self.build, "tests/hdl/read_back", f"{board}_104")
        report = json.load(open(os.path.join(out, f"{board}.report.json")))
        cells = report["utilization"]["ICESTORM_LC"]
        fmax = min(clock["achieved"] for clock in report["fmax"].values())
        icetime_log = os.path.join(out, f"{board}.icetime.log")
        icetime = re.search(r"^Total path delay: [0-9.]+ ns \(([0-9.]+) MHz\)$", open(icetime_log).read(), re.M)
        if icetime is None:
            return {"cells": f"{cells['used']} of {cells['available']}", "nextpnr": f"{fmax:.1f} MHz",
                    "icetime": f"(no path delay in {icetime_log})"}
        return {"cells": f"{cells['used']} of {cells['available']}", "nextpnr": f"{fmax:.1f} MHz",
                "icetime": f"{float(icetime.group(1)):.1f} MHz"}


# A figure found: where, the text the docs give, and the text the tree gives.
class Figure:
    def __init__(self, file, line, said, start, truth):
        self.file, self.line, self.said, self.start, self.truth = file, line, said, start, truth


def mutation_faults(file, lines, tree):
    """The mutation check's planted faults: "a mutation check of N faults", "each of the N faults"."""
    pattern = re.compile(r"(?:check of|each of the) (\d+) faults")
    for n, text in enumerate(lines, 1):
        for found in pattern.finditer(text):
            yield Figure(file, n, found.group(1), found.start(1), lambda: str(tree.mutants()))


def table_rows(lines, wanted):
    """Rows of each table whose header row names all of WANTED's columns: (line number, cells, their starts, columns)."""
    header = None
    for n, text in enumerate(lines, 1):
        if not text.startswith("|"):
            header = None
            continue
        cells = [c.strip() for c in text.strip().strip("|").split("|")]
        if header is None:
            header = [c.lower() for c in cells]
            columns = {w: next((i for i, h in enumerate(header) if w in h), None) for w in wanted}
            if None in columns.values():
                header = ["?"]
                columns = None
            continue
        if columns is None or set(text) <= set("|-: "):
            continue
        starts, at = [], 1
        for raw in text.strip().strip("|").split("|"):
            starts.append(at + len(raw) - len(raw.lstrip()))
            at += len(raw) + 1
        yield n, cells, starts, columns


def label_tests(file, lines, tree):
    """A table with the columns "label" and "tests": each label's count of tests in ctest's listing. A label this
    tree does not have (windows, in a tree built without the Windows program) cannot be checked here."""
    for n, cells, starts, columns in table_rows(lines, ["label", "tests"]):
        label = cells[columns["label"]].strip("`")
        said = cells[columns["tests"]]
        if re.fullmatch(r"[\d,]+", said) and label in tree.label_counts():
            yield Figure(file, n, said, starts[columns["tests"]],
                         lambda label=label: str(tree.label_counts().get(label, 0)))


def bitstream_figures(file, lines, tree):
    """A table with a board's "logic cells" and its "nextpnr" and "icetime" clocks (the bitstream as flashed)."""
    boards = {"icestick": "icestick", "icebreaker": "icebreaker"}
    for n, cells, starts, columns in table_rows(lines, ["cells", "nextpnr", "icetime"]):
        board = boards.get(cells[0].lower())
        if board is None:
            continue
        for column in ("cells", "nextpnr", "icetime"):
            yield Figure(file, n, cells[columns[column]], starts[columns[column]],
                         lambda board=board, column=column: tree.bitstream(board)[column])


rules = [mutation_faults, label_tests, bitstream_figures]


def figures(docs, tree):
    for file in doc_files(docs):
        lines = open(os.path.join(docs, file), encoding="utf-8").read().split("\n")
        for rule in rules:
            yield from rule(file, lines, tree)


def write_truths(docs, found):
    """Puts the tree's text in place of each figure the docs give wrong, rightmost first on each line."""
    for file in sorted({f.file for f in found}):
        path = os.path.join(docs, file)
        lines = open(path, encoding="utf-8").read().split("\n")
        for f in sorted((f for f in found if f.file == file), key=lambda f: (f.line, -f.start)):
            text = lines[f.line - 1]
            lines[f.line - 1] = text[:f.start] + f.truth() + text[f.start + len(f.said):]
        open(path, "w", encoding="utf-8").write("\n".join(lines))


def main():
    arguments = sys.argv[1:]
    listing = arguments[:1] == ["--list"]
    writing = arguments[:1] == ["--write"]
    if listing or writing:
        arguments = arguments[1:]
    if len(arguments) != 3:
        sys.exit(__doc__)
    docs, tree_dir, build = arguments
    tree = Tree(tree_dir, build)
    found = list(figures(docs, tree))
    if listing:
        for f in found:
            print(f"{f.file}\t{f.line}\t{f.start}\t{f.said}")
        return 0
    if writing:
        write_truths(docs, [f for f in found if f.said != f.truth()])
        found = list(figures(docs, tree))
    wrong = 0
    for f in found:
        truth = f.truth()
        if f.said != truth:
            print(f"{f.file}:{f.line}: says {f.said}, the tree has {truth}")
            wrong += 1
    if not found:
        print("doc_figures: no figure found to check", file=sys.stderr)
        return 1
    print(f"doc_figures: {len(found) - wrong} of {len(found)} figures hold")
    return 1 if wrong else 0


sys.exit(main())
