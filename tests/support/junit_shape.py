#!/usr/bin/env python3
"""Reads a JUnit XML report as CI systems do and prints its cases, one a line; exits 1 on a report of another shape.

Usage: junit_shape.py FILE. Each line: CLASSNAME | NAME | passed, or failure/error/skipped | MESSAGE | TEXT.
"""
import sys
import xml.etree.ElementTree as ET

OUTCOMES = ("failure", "error", "skipped")


def fail(why):
    print(f"junit_shape: {why}", file=sys.stderr)
    sys.exit(1)


def seconds(element):
    try:
        value = float(element.get("time", ""))
    except ValueError:
        fail(f"<{element.tag}> has no time in seconds: {element.get('time')!r}")
    if value < 0:
        fail(f"<{element.tag}> has a negative time")
    return value


def main():
    root = ET.parse(sys.argv[1]).getroot()
    suites = [root] if root.tag == "testsuite" else list(root)
    if root.tag not in ("testsuites", "testsuite") or len(suites) != 1 or suites[0].tag != "testsuite":
        fail("not one <testsuite>, alone or in <testsuites>")
    suite = suites[0]
    if not suite.get("name"):
        fail("the suite has no name")
    seconds(suite)
    # Beside its cases a suite may hold its properties and its standard output and error, as both schemas allow.
    cases = [child for child in suite if child.tag == "testcase"]
    if not cases or any(child.tag not in ("testcase", "properties", "system-out", "system-err") for child in suite):
        fail("the suite holds something other than <testcase>, <properties>, <system-out> and <system-err>, "
             "or no case")
    counted = {outcome: 0 for outcome in OUTCOMES}
    lines = []
    for case in cases:
        if not case.get("classname") or not case.get("name"):
            fail("a case without classname or name")
        seconds(case)
        inside = list(case)
        if len(inside) > 1 or any(child.tag not in OUTCOMES for child in inside):
            fail(f"case {case.get('name')} holds more than one outcome, or another element")
        if not inside:
            lines.append(f"{case.get('classname')} | {case.get('name')} | passed")
            continue
        outcome = inside[0]
        counted[outcome.tag] += 1
        if outcome.get("message") is None:
            fail(f"the {outcome.tag} of case {case.get('name')} has no message")
        lines.append(" | ".join([case.get("classname"), case.get("name"), outcome.tag, outcome.get("message"),
                                 outcome.text or ""]))
    for element in (suite, root):
        if element.get("tests") not in (None, str(len(cases))):
            fail(f"<{element.tag}> counts {element.get('tests')} tests, holds {len(cases)}")
        for outcome in OUTCOMES:
            plural = outcome if outcome == "skipped" else outcome + "s"
            if element.get(plural) not in (None, str(counted[outcome])):
                fail(f"<{element.tag}> counts {element.get(plural)} {plural}, holds {counted[outcome]}")
    print("\n".join(lines))


if __name__ == "__main__":
    main()
