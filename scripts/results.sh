# The closing line of a test runner, "N passed, M failed", for the shell
# runners to source; the line itself is tests/harness/results.py's. Run from
# the repository's root.

# Prints the closing line.
results_line() {
  /usr/bin/python3 -m tests.harness.results line "$1" "$2"
}

# A runner that could not run its tests: says why, and counts failures (1 by default).
results_broken() {
  echo "$1"
  results_line 0 "${2:-1}"
}

# Prints "PASSED FAILED" from the last closing line of a log; fails without one.
results_read() {
  /usr/bin/python3 -m tests.harness.results read "$1"
}
