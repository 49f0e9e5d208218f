"""The benchmark helpers whose mistakes would go unseen in a figure: pixel
counting over the X server's padded pixels, the process tree whose memory
is summed and which is ended after each run, the reading of the
program's start trace, and the finding of the tile a benchmark presses."""

import os
import subprocess
import tempfile
import time
import unittest

from tests.harness.processes import alive, kill_tree, tree, tree_memory_kib
from bench.start_trace import breakdown, read_marks
from bench.start_watch import Mark
from bench.tile_press import TILE_COLOURS, find_tile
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
        marks = read_marks(f.name, 100.0)
        self.assertEqual(marks, {"gtk ready": 0.25, "navigate": 0.5})
        self.assertEqual(read_marks(f.name + ".missing", 100.0), {})

    def test_breakdown_takes_medians_in_order_and_counts_the_runs_that_got_there(self):
        runs = [{"a": 0.1, "b": 0.5}, {"a": 0.3, "b": 0.4}, {"a": 0.2}]
        self.assertEqual(breakdown(runs), [("a", 0.2, 3), ("b", 0.45, 2)])


class TraceAfterPress(unittest.TestCase):
    def test_only_moments_after_the_press_count_each_at_its_first_time_then(self):
        with tempfile.NamedTemporaryFile("w", suffix=".trace", delete=False) as f:
            # The start drew and navigated too: those moments are not the press's.
            f.write("100.0 navigate\n100.5 page drawn\n102.0 tile pressed\n102.1 navigate\n"
                    "102.4 page drawn\n103.0 navigate\n103.")
        self.addCleanup(os.unlink, f.name)
        marks = read_marks(f.name, 101.9, later_only=True)
        self.assertEqual({k: round(v, 3) for k, v in marks.items()},
                         {"tile pressed": 0.1, "navigate": 0.2, "page drawn": 0.5})


def screen(width, height, rects, background=(255, 255, 255), pad=0):
    """Screen bytes of a width x height grab: rects (colour, left, top,
    right, bottom) painted in order over the background."""
    rows = [[background] * width for _ in range(height)]
    for colour, left, top, right, bottom in rects:
        for y in range(top, bottom):
            rows[y][left:right] = [colour] * (right - left)
    return pixels(*(colour for row in rows for colour in row), pad=pad)


class TileFinding(unittest.TestCase):
    NINE, BRAND, WHITE = TILE_COLOURS["9.9元专区"], TILE_COLOURS["品牌折扣"], (255, 255, 255)

    def test_cases(self):
        # A small MainWindow: two tiles side by side, white lettering in the
        # nine tile (across its middle row, where a scan could lose it), a
        # page in the browser beside them.
        width, height = 240, 120
        tiles = [(self.BRAND, 4, 4, 40, 116), (self.NINE, 44, 4, 140, 84),
                 (self.WHITE, 50, 40, 134, 50), ((232, 56, 61), 150, 0, 240, 120)]
        cases = [
            ("tile with lettering", screen(width, height, tiles), self.NINE, (91, 43)),
            ("tall tile beside it", screen(width, height, tiles), self.BRAND, (21, 59)),
            ("pad bytes set", screen(width, height, tiles, pad=0xFF), self.NINE, (91, 43)),
            ("tile not painted yet", screen(width, height, tiles[:1]), self.NINE, None),
            # A few stray pixels of the colour are no tile.
            ("too few pixels", screen(width, height, [(self.NINE, 10, 10, 30, 20)]), self.NINE, None),
            ("nothing grabbed", b"", self.NINE, None),
        ]
        for name, data, colour, expected in cases:
            with self.subTest(name):
                self.assertEqual(find_tile(data, width, colour), expected)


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
