"""The closing line every test runner ends with, "N passed, M failed", and
its reading: scripts/test.sh adds up the suites from it.

The shell runners use it through scripts/results.sh:

    python3 -m tests.harness.results line PASSED FAILED
    python3 -m tests.harness.results read LOG     # prints "PASSED FAILED", or fails
"""

import re
import sys

_LINE = re.compile(r"^(\d+) passed, (\d+) failed", re.MULTILINE)


def closing_line(passed, failed):
    return f"{passed} passed, {failed} failed"


def print_closing_line(passed, failed):
    print(closing_line(passed, failed), flush=True)


def read(text):
    """(passed, failed) of the last closing line in a runner's output, or None."""
    found = _LINE.findall(text)
    return tuple(int(n) for n in found[-1]) if found else None


def main(args):
    if len(args) == 3 and args[0] == "line":
        print_closing_line(int(args[1]), int(args[2]))
        return 0
    if len(args) == 2 and args[0] == "read":
        with open(args[1], encoding="utf-8", errors="replace") as f:
            counts = read(f.read())
        if counts is None:
            return 1
        print(*counts)
        return 0
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
