#!/usr/bin/env python3
"""Counts one ctest run's results by label, with each label's wall time, for scripts/test.sh's summary.

Usage: test_groups.py LISTING JUNIT TIMED_LOG
  LISTING    ctest --show-only=json-v1 of the tree (each test's labels)
  JUNIT      ctest --output-junit of the run (each test's status)
  TIMED_LOG  ctest's output, each line after the time it was printed at (seconds since the epoch)
Prints one line a group, ordered by label, tab-separated: name, passed, failed, skipped, wall seconds (from the
first of its tests to start to the last to end; groups run beside each other, so these overlap), and the names of
the first tests to fail, in the order they ended (a fault's first tests are the ones to read: those that follow
from them come later). Tests without a label make the group "tests without a label". Exit status 1 when the report holds no test.
"""
import json
import re
import sys
import xml.etree.ElementTree as ElementTree

listing_path, junit_path, log_path = sys.argv[1:]
first_failures = 5  # how many of a group's failing tests the summary names
labels_of = {}
for test in json.load(open(listing_path))["tests"]:
    labels = [p["value"] for p in test.get("properties", []) if p["name"] == "LABELS"]
    labels_of[test["name"]] = labels[0] if labels else ["tests without a label"]

started, ended = {}, {}
start_line = re.compile(r"^(\d+\.\d+) +Start +\d+: (\S+)$")
end_line = re.compile(r"^(\d+\.\d+) +\d+/\d+ Test +#\d+: (\S+) ")
for line in open(log_path, errors="replace"):
    line = line.rstrip("\n")
    for pattern, times in ((start_line, started), (end_line, ended)):
        found = pattern.match(line)
        if found:
            times.setdefault(found.group(2), float(found.group(1)))

groups = {}
for case in ElementTree.parse(junit_path).getroot().iter("testcase"):
    name = case.get("name")
    status = case.get("status")
    # As ctest counts them: "fail" failed; "notrun" (skipped) and "disabled" skipped; "run" passed.
    kind = {"run": 1, "fail": 2}.get(status, 3)
    for label in labels_of.get(name, ["tests without a label"]):
        group = groups.setdefault(label, [0, 0, 0, None, None, []])
        group[kind - 1] += 1
        if kind == 2:
            group[5].append(name)
        if name in started:
            group[3] = min(started[name], group[3] if group[3] is not None else started[name])
        if name in ended:
            group[4] = max(ended[name], group[4] if group[4] is not None else ended[name])

if not groups:
    sys.exit(1)
unlabelled = "tests without a label"
for label in sorted(groups, key=lambda label: (label == unlabelled, label)):
    passed, failed, skipped, first, last, failing = groups[label]
    seconds = round(last - first) if first is not None and last is not None else 0
    failing.sort(key=lambda name: ended.get(name, float("inf")))
    print(f"{label}\t{passed}\t{failed}\t{skipped}\t{seconds}\t{' '.join(failing[:first_failures])}")
