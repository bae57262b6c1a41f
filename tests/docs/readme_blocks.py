#!/usr/bin/env python3
"""Runs the README's marked command blocks as their reader would, in a scratch copy of the scripts, and holds what
they print to the block shown after them.

Usage: readme_blocks.py --list README          the names of the marked blocks, one a line
       readme_blocks.py README TREE BUILD NAME  runs the block NAME; status 0 when it does as the README shows
A block is marked by an HTML comment on the line before it, which a reader of the rendered README never sees:
  <!-- test NAME: run, status N -->            the commands of the next block, as one bash script
  <!-- test NAME: `COMMAND` gives this, status N -->         COMMAND prints the next block, whole
  <!-- test NAME: `COMMAND` gives these lines, status N -->  each line of the next block, in its order, among
                                                             COMMAND's lines
Either may start with "after `COMMAND`, ": run first, as a reader who followed the README before it. In a shown
line, CRC values (4 or 8 hex digits, "is 1A") and the milliseconds of a time-out stand for any, as they depend on
the random data and the machine, and /home/you/sim_crc32 for the scratch copy; the rest must be as shown.
The scratch copy holds the tree's scripts, with its build step taking BUILD's program and board as built (a
build of its own would rebuild the whole tree for every block), its own data file, board and lock directory.
"""
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile

marker = re.compile(r"^<!-- test (\S+): (?:after `([^`]*)`, )?(?:(run)|`([^`]*)` gives (this|these lines)), "
                    r"status (\d+) -->$")


def blocks(readme):
    """Each marked block: name -> (after, command or None, whole or lines, status, the block's lines, its line)."""
    lines = open(readme, encoding="utf-8").read().split("\n")
    found = {}
    for n, text in enumerate(lines):
        m = marker.match(text)
        if not m:
            continue
        name, after, run, command, mode, status = m.groups()
        if name in found or not lines[n + 1].startswith("```"):
            sys.exit(f"{readme}:{n + 1}: block {name}: given twice, or no block follows its marker")
        end = next(i for i in range(n + 2, len(lines)) if lines[i].startswith("```"))
        found[name] = (after, None if run else command, mode, int(status), lines[n + 2:end], n + 1)
    return found


def line_pattern(shown, root):
    pattern = re.escape(shown).replace(re.escape("/home/you/sim_crc32"), re.escape(root))
    pattern = re.sub(r"\b[0-9A-F]{8}\b", "[0-9A-F]{8}", pattern)
    pattern = re.sub(r"\b[0-9A-F]{4}\b", "[0-9A-F]{4}", pattern)
    pattern = re.sub(r"(is\\ )[0-9A-F]{2}\b", r"\1[0-9A-F]{2}", pattern)
    pattern = re.sub(r"\d+(\\ ms)", r"\\d+\1", pattern)
    return re.compile(pattern + r"\Z")


def scratch_copy(tree, build, root):
    shutil.copytree(os.path.join(tree, "scripts"), os.path.join(root, "scripts"))
    # The build step: the program and the board as BUILD holds them, where a build of the scratch copy puts them.
    with open(os.path.join(root, "scripts/build.sh"), "w") as build_step:
        build_step.write(f"""#!/usr/bin/env bash
# The tree's own build, already made, in place of this copy's.
set -euo pipefail
mkdir -p "$1/virtual_board"
ln -sf '{build}/sim_crc32' "$1/sim_crc32"
ln -sf '{build}/virtual_board/virtual_board' "$1/virtual_board/virtual_board"
""")
    os.makedirs(os.path.join(root, "locks"))


def run(command, root, seconds=240):
    """Runs COMMAND with bash in ROOT, in a session of its own: one that outlasts SECONDS is ended with all it
    started (a board among them), and fails."""
    environment = dict(os.environ, SIM_CRC32_LOCK_DIR=os.path.join(root, "locks"))
    for name in ("SIM_CRC32_PORT", "SIM_CRC32_BOARD_OPTIONS"):
        environment.pop(name, None)
    process = subprocess.Popen(["bash", "-c", command], cwd=root, env=environment, stdout=subprocess.PIPE,
                               stderr=subprocess.PIPE, text=True, start_new_session=True)
    try:
        output, errors = process.communicate(timeout=seconds)
    except subprocess.TimeoutExpired:
        os.killpg(process.pid, signal.SIGKILL)
        output, errors = process.communicate()
        errors += f"\n(ended after {seconds} s)\n"
    return subprocess.CompletedProcess(command, process.returncode, output, errors)


def held(block, root):
    after, command, mode, status, shown, line = block
    if after is not None:
        first = run(after, root)
        if first.returncode != 0:
            return [f"`{after}` first: status {first.returncode}:\n{first.stdout}{first.stderr}"]
    result = run("\n".join(shown) if command is None else command, root)
    problems = []
    if result.returncode != status:
        problems.append(f"status {result.returncode}, not {status}")
    if command is not None:
        printed = result.stdout.split("\n")
        if printed and printed[-1] == "":
            printed.pop()
        patterns = [line_pattern(s, root) for s in shown]
        if mode == "this":
            differing = next((i for i, (p, a) in enumerate(zip(patterns, printed)) if not p.match(a)),
                             min(len(shown), len(printed)))
            if differing < max(len(shown), len(printed)):
                got = printed[differing] if differing < len(printed) else "(no more lines)"
                wanted = shown[differing] if differing < len(shown) else "(no more lines)"
                problems.append(f"its output's line {differing + 1} is {got!r}, the block's {wanted!r}")
        else:
            at = 0
            for p, s in zip(patterns, shown):
                while at < len(printed) and not p.match(printed[at]):
                    at += 1
                if at == len(printed):
                    problems.append(f"no line, in its order, as shown: {s}")
                    break
                at += 1
    if problems:
        problems.append(f"standard output:\n{result.stdout}standard error:\n{result.stderr}")
    return problems


def main():
    if sys.argv[1:2] == ["--list"]:
        print("\n".join(blocks(sys.argv[2])))
        return 0
    readme, tree, build, name = sys.argv[1:]
    block = blocks(readme)[name]
    with tempfile.TemporaryDirectory(prefix=f"readme_{name}.") as scratch:
        root = os.path.join(scratch, "sim_crc32")
        os.makedirs(root)
        scratch_copy(tree, build, root)
        problems = held(block, root)
    for problem in problems:
        print(f"{readme}:{block[5]}: block {name}: {problem}")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
