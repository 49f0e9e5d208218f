#!/usr/bin/env python3
"""Runs the Python test modules given on the command line (paths from the
repository's root) and prints one closing line: "N passed, M failed"."""

import os
import sys
import time
import unittest

REPO = os.path.abspath(os.path.join(os.path.dirname(__file__), ".."))
# Run by path, Python looks first in tests/; the tests import from the
# repository's root (tests.harness, tests.e2e...), as python3 -m does.
sys.path[0] = REPO

from tests.harness.results import print_closing_line  # noqa: E402


class TimedResult(unittest.TextTestResult):
    """Notes the wall time up to each test's end against its module, its
    class and module set-ups included, to show where a suite spends it."""

    def __init__(self, *args, **kwargs):
        super().__init__(*args, **kwargs)
        self.module_seconds = {}
        self._last = time.monotonic()

    def stopTest(self, test):
        super().stopTest(test)
        now = time.monotonic()
        module = type(test).__module__
        self.module_seconds[module] = self.module_seconds.get(module, 0.0) + now - self._last
        self._last = now


def print_module_times(result):
    print("time by module:")
    for module, seconds in sorted(result.module_seconds.items(), key=lambda item: -item[1]):
        print(f"  {seconds:7.1f} s  {module}")


def main(paths):
    suite = unittest.TestSuite()
    loader = unittest.TestLoader()
    for path in paths:
        directory, _, name = path.rpartition("/")
        if name.startswith("test") and name.endswith(".py"):
            suite.addTests(loader.discover(directory or ".", pattern=name, top_level_dir="."))
        else:
            suite.addTests(loader.discover(path, pattern="test*.py", top_level_dir="."))
    result = unittest.TextTestRunner(verbosity=2, resultclass=TimedResult).run(suite)
    print_module_times(result)
    # Subtests report one failure each; count every failing test once.
    failing = {id(test) if not hasattr(test, "test_case") else id(test.test_case)
               for test, _ in result.failures + result.errors}
    failed = len(failing) + len(result.unexpectedSuccesses)
    print_closing_line(result.testsRun - failed, failed)
    return 0 if failed == 0 else 1


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
