#!/usr/bin/env python3
"""Checks that ctest run alone brings the tree up to date before any test: every test of the tree requires the
fixture whose setup builds it, directly or through the setups of the fixtures it requires.

Usage: tests_need_the_build.py CTEST TREE FIXTURE
Exit status 0 when every test reaches the build; 1, with each test that does not, otherwise.
"""
import json
import subprocess
import sys

ctest, tree, fixture = sys.argv[1:]
listing = json.loads(subprocess.run([ctest, "--test-dir", tree, "--show-only=json-v1"], check=True,
                                    capture_output=True, text=True).stdout)


def properties(test):
    return {p["name"]: p["value"] for p in test.get("properties", [])}


def as_list(value):
    return value if isinstance(value, list) else [value] if value else []


tests = {test["name"]: test for test in listing["tests"]}
setups_of = {}
for name, test in tests.items():
    for setup in as_list(properties(test).get("FIXTURES_SETUP")):
        setups_of.setdefault(setup, []).append(name)

problems = []
builders = setups_of.get(fixture, [])
if len(builders) != 1:
    problems.append(f"{len(builders)} tests set up the fixture {fixture}, not one")
for name in builders:
    command = tests[name]["command"]
    if "--build" not in command or tree not in [part.rstrip("/") for part in command]:
        problems.append(f"{name} does not build {tree}: {' '.join(command)}")


def reaches_build(name, seen):
    required = as_list(properties(tests[name]).get("FIXTURES_REQUIRED"))
    if fixture in required:
        return True
    for other in required:
        for setup in setups_of.get(other, []):
            if setup not in seen and reaches_build(setup, seen | {setup}):
                return True
    return False


checked = 0
for name in tests:
    # GoogleTest's stand-in for an executable that this tree has never built (the sanitize tree builds only some):
    # it has no tests to discover yet, and fails as "not built" wherever it runs.
    if name.endswith("_NOT_BUILT"):
        continue
    if name in builders:
        continue
    checked += 1
    if not reaches_build(name, {name}):
        problems.append(f"{name} runs without the build first")
for problem in problems:
    print(problem)
print(f"{checked} tests checked, {len(problems)} problems")
sys.exit(1 if problems or checked == 0 else 0)
