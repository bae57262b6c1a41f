#!/usr/bin/env python3
"""Checks the coverage summary's keys on counts written as Verilator writes them: both arms of a branch on one line
are points of their own, so an arm never taken is a hole even when the other is taken; instances of one module are
one module, its copies at two parameter values two.

Usage: summarise_test.py   Exit status: 0 when every check holds, 1 otherwise.
"""
import os
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import summarise  # noqa: E402


def point(page, line, column, comment, hierarchy, count):
    """One line of a coverage .dat file: its keys, each \\x01 name \\x02 value, then its count."""
    keys = {"f": "/src/rtl/uart_rx.v", "l": str(line), "n": str(column), "page": page, "o": comment,
            "h": hierarchy}
    return "C '" + "".join(f"\x01{name}\x02{value}" for name, value in keys.items()) + f"' {count}\n"


def main():
    counts = [
        # `if (line) state <= IDLE; else ...` on line 57: the if never taken, the else taken.
        point("v_branch/uart_rx__C68", 57, 25, "if", "TOP.board.receiver", 0),
        point("v_branch/uart_rx__C68", 57, 26, "else", "TOP.board.receiver", 80256),
        # A line taken by one instance of the module and not by another is covered.
        point("v_line/uart_rx__C68", 58, 30, "if", "TOP.board.receiver", 0),
        point("v_line/uart_rx__C68", 58, 30, "if", "TOP.other.receiver", 7),
        # The same line of the module's copy at 3 clocks per bit is a point of that copy.
        point("v_line/uart_rx__C3", 58, 30, "if", "TOP.board.receiver", 0),
    ]
    with tempfile.TemporaryDirectory() as scratch:
        path = os.path.join(scratch, "counts.dat")
        with open(path, "w", encoding="latin-1") as out:
            out.write("# SystemC::Coverage-3\n" + "".join(counts))
        covered = summarise.coverage(path)
    expected = {
        ("uart_rx@104", "line", "uart_rx.v:57:25 if"): False,
        ("uart_rx@104", "line", "uart_rx.v:57:26 else"): True,
        ("uart_rx@104", "line", "uart_rx.v:58:30 if"): True,
        ("uart_rx@3", "line", "uart_rx.v:58:30 if"): False,
    }
    if covered != expected:
        print("summarise_test: the summary keys the points as", file=sys.stderr)
        for key, hit in sorted(covered.items()):
            print(f"  {key}: {'covered' if hit else 'not covered'}", file=sys.stderr)
        print("where it should have", file=sys.stderr)
        for key, hit in sorted(expected.items()):
            print(f"  {key}: {'covered' if hit else 'not covered'}", file=sys.stderr)
        return 1
    print("summarise_test: both arms of a one-line branch are points of their own; instances are one module")
    return 0


if __name__ == "__main__":
    sys.exit(main())
