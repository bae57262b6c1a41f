#!/usr/bin/env python3
"""scripts/run.sh as its user runs it, in a scratch copy of the scripts (as the README's blocks run): the first
build's note only when the program has never been built, and under a closed pipe the program's status, never the
script's death by SIGPIPE.

Usage: run_script_test.py TREE BUILD
"""
import os
import subprocess
import sys
import tempfile

tree, build = sys.argv[1:]
sys.path.insert(0, os.path.join(tree, "tests", "docs"))
from readme_blocks import run, scratch_copy  # noqa: E402

note = "run: building sim_crc32 and the virtual board in build/release ("
failures = []


def expect(what, held):
    if not held:
        failures.append(what)


with tempfile.TemporaryDirectory(prefix="run_script.") as scratch:
    root = os.path.join(scratch, "sim_crc32")
    os.makedirs(root)
    scratch_copy(tree, build, root)
    first = run("bash scripts/run.sh", root)
    expect(f"a first run: status {first.returncode}, errors {first.stderr!r}", first.returncode == 0)
    expect(f"a first run tells the first build's note first: {first.stderr!r}", first.stderr.startswith(note))
    again = run("bash scripts/run.sh", root)
    expect(f"a second run: status {again.returncode}", again.returncode == 0)
    expect(f"a second run tells no build: {again.stderr!r}", "building" not in again.stderr and
           again.stderr.startswith("run: the FPGA stage uses a virtual board on build/board/COM1"))

    # Standard output and standard error a pipe whose reader has gone before anything is written (as in
    # `bash scripts/run.sh 2>&1 | true`): the program's status 3, not 141.
    for first_build in (False, True):
        if first_build:
            os.unlink(os.path.join(root, "build/release/sim_crc32"))
        reading, writing = os.pipe()
        os.close(reading)
        closed = subprocess.run(["bash", "scripts/run.sh"], cwd=root, stdout=writing, stderr=writing, timeout=300,
                                env=dict(os.environ, SIM_CRC32_LOCK_DIR=os.path.join(root, "locks")))
        os.close(writing)
        expect(f"a closed pipe{' with a build' if first_build else ''}: status {closed.returncode}, not 3",
               closed.returncode == 3)
    expect("the scratch copy's board is gone", not os.path.exists(os.path.join(root, "build/board/COM1")))

for failure in failures:
    print(failure)
sys.exit(1 if failures else 0)
