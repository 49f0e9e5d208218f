#!/usr/bin/env python3
"""All tests of the demo shop server (the test_*.py files beside this one),
ending with the "N passed, N failed" line that CI log readers understand.
Each test starts the shop on free ports in a subprocess and talks raw HTTP
to it, so what is checked is exactly what the client gets."""

import sys
import unittest
from pathlib import Path

HERE = Path(__file__).resolve().parent

if __name__ == "__main__":
    suite = unittest.defaultTestLoader.discover(str(HERE), pattern="test_*.py", top_level_dir=str(HERE))
    result = unittest.TextTestRunner(verbosity=1).run(suite)
    failed = len(result.failures) + len(result.errors) + len(result.unexpectedSuccesses)
    passed = result.testsRun - failed - len(result.skipped)
    print(f"{passed} passed, {failed} failed" + (f", {len(result.skipped)} skipped" if result.skipped else ""))
    sys.exit(0 if result.wasSuccessful() else 1)
