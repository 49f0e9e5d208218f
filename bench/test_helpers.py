"""The benchmark helpers whose mistakes would go unseen in a figure: pixel
counting over the X server's padded pixels, the process tree whose memory
is summed and which is ended after each run, and the reading of the
program's start trace."""

import os
import subprocess
import tempfile
import time
import unittest

from tests.harness.processes import alive, kill_tree, tree, tree_memory_kib
from bench.start_trace import breakdown, read_marks
from bench.start_watch import Mark
from tests.harness.xlib import pixel_counts

RED, BLUE = (232, 56, 61), (27, 161, 226)


def pixels(*colours, pad=0):
    """Screen bytes as the server sends them: blue, green, red, pad."""
    return b"".join(bytes((b, g, r, pad)) for r, g, b in colours)


class PixelCounts(unittest.TestCase):
    def test_cases(self):
        cases = [
            ("pad bytes zero", pixels(RED, RED, BLUE), [2, 1]),
            ("pad bytes set, as some drawing leaves them", pixels(RED, BLUE, BLUE, pad=0xFF), [1, 2]),
            ("colour absent", pixels(BLUE, BLUE), [0, 2]),
            ("nothing grabbed", b"", [0, 0]),
            # The red's bytes straddle two pixels: green and red of one, pad,
            # then blue of the next. No pixel of that colour is there.
            ("bytes across a pixel boundary", bytes((0, 61, 56, 232, 9, 9, 9, 0)), [0, 0]),
        ]
        for name, data, expected in cases:
            with self.subTest(name):
                self.assertEqual(pixel_counts(data, [RED, BLUE]), expected)

    def test_a_mark_needs_every_colour(self):
        mark = Mark("tiles", [RED, BLUE], 2)
        self.assertTrue(mark.reached([2, 5]))
        self.assertFalse(mark.reached([2, 1]))


class StartTrace(unittest.TestCase):
    def test_marks_are_read_against_exec_keeping_each_first_time(self):
        with tempfile.NamedTemporaryFile("w", suffix=".trace", delete=False) as f:
            # A moment that comes again (a second navigation) counts at its
            # first time; a line cut off by the kill, or unreadable, is skipped.
            f.write("100.250000 gtk ready\n100.500000 navigate\nnot a time\n"
                    "101.000000 navigate\n101.2")
        self.addCleanup(os.unlink, f.name)
        marks = read_marks(f.name, exec_time=100.0)
        self.assertEqual(marks, {"gtk ready": 0.25, "navigate": 0.5})
        self.assertEqual(read_marks(f.name + ".missing", 100.0), {})

    def test_breakdown_takes_medians_in_order_and_counts_the_runs_that_got_there(self):
        runs = [{"a": 0.1, "b": 0.5}, {"a": 0.3, "b": 0.4}, {"a": 0.2}]
        self.assertEqual(breakdown(runs), [("a", 0.2, 3), ("b", 0.45, 2)])


class ProcessTree(unittest.TestCase):
    def test_children_and_grandchildren_are_counted_and_ended(self):
        # A shell that starts a shell that starts a sleep: three generations,
        # as a browser starts its web process and that its helpers.
        process = subprocess.Popen(["sh", "-c", "sh -c 'sleep 60 & wait' & sleep 60 & wait"])
        self.addCleanup(lambda: process.poll() is None and process.kill())
        deadline = time.time() + 10
        while len(tree(process.pid)) < 4 and time.time() < deadline:
            time.sleep(0.05)
        members = tree(process.pid)
        self.assertEqual(len(members), 4)
        self.assertEqual(members[0], process.pid)

        memory, names = tree_memory_kib(process.pid)
        self.assertEqual(sorted(names), ["sh", "sh", "sleep", "sleep"])
        self.assertGreater(memory["pss"], 0)
        self.assertGreaterEqual(memory["rss"], memory["pss"])

        kill_tree(process)
        for pid in members:
            with self.subTest(pid=pid):
                self.assertFalse(os.path.exists(f"/proc/{pid}") and alive(pid))


if __name__ == "__main__":
    unittest.main()
