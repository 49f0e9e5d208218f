"""The real program under Wine while its start waits on the network: the shop
holds /1.txt back, and MainWindow stays alive through the wait. It answers
the desktop's test for a hung window, shows the busy pointer, holds a tile's
press until the home page has been asked for, and ends at once, with code 0
and no further request, when the user closes it.

Another process's pointer cannot be read as a Windows pointer; the X server
shows it, and the probe shows how this Wine draws each system pointer, for
the comparison."""

import os
import subprocess
import tempfile
import time
import unittest

from tests.e2e.wine import product
from tests.e2e.wine.product import BLANK, SHOP_TILES, close_session, open_session
from tests.harness.shop import Shop
from tests.harness.wine import MAIN_CLASS, wait_for
from tests.harness.xlib import pointer_name

HOLD_SECONDS = 12
# The desktop calls a window hung that has taken no message for 5 s.
HUNG_AFTER_SECONDS = 5
# An answer as quick as a window's that waits for nothing.
QUICK_MS = 500
# A closed program ends this soon, well inside the hold.
END_SECONDS = 5
TILE, TILE_POINT, TILE_PAGE = SHOP_TILES[1]
BACKGROUND_POINT = (3, 3)

# What the user does during the wait, how many seconds into it, and the
# requests the shop has seen once the hold is over.
CASES = [
    ("the desktop's hung-window test", HUNG_AFTER_SECONDS + 1, "hung_test", ["/1.txt", "/"]),
    ("a tile pressed", HUNG_AFTER_SECONDS + 1, "press_tile", ["/1.txt", "/", TILE_PAGE]),
    ("the close box", 2, "close_box", ["/1.txt"]),
    ("Esc", 2, "escape", ["/1.txt"]),
    ("the pointer over tile and background", 1, "point", ["/1.txt", "/"]),
]


def setUpModule():
    global session, home
    home, session = open_session("tolvane-wine-wait-home-")


def tearDownModule():
    close_session(home, session)


def system_pointer(shape):
    """How the X server shows a system pointer of this Wine: the probe keeps
    a window of its own with that pointer under the mouse meanwhile."""
    with tempfile.TemporaryFile() as output:
        probe = subprocess.Popen([session.loader, os.path.join(session.bin, "probe.exe"), "show-pointer",
                                  shape, "640", "700", "3000"],
                                 env=session.env, stdin=subprocess.DEVNULL, stdout=output,
                                 stderr=subprocess.DEVNULL)
        try:
            def ready():
                output.seek(0)
                return b'"ready"' in output.read()

            return pointer_name(session.x.display) if wait_for(ready, timeout=30, step=0.05) else None
        finally:
            probe.wait(30)


class StartWaitingOnTheNetwork(unittest.TestCase):

    @classmethod
    def setUpClass(cls):
        cls.folder = product.program_copy(session, home.path)
        cls.pointers = {shape: system_pointer(shape) for shape in ("appstarting", "hand", "arrow")}

    def test_the_window_lives_through_the_wait(self):
        for name, seconds_in, action, requests in CASES:
            with self.subTest(name):
                shop = Shop(script={"/1.txt": {"body": "yes", "hold": HOLD_SECONDS, "close": True},
                                    "/": dict(BLANK, close=True), "*": {"close": True}})
                program = session.start(os.path.join(self.folder, "tolvane.exe"))
                try:
                    found = wait_for(lambda: product.main_window_shown(session), timeout=60)
                    self.assertIsNotNone(found, "MainWindow never appeared")
                    self.origin = found[0]["client_origin"]
                    self.assertTrue(shop.wait_for_request("/1.txt", timeout=30), shop.requests())
                    began = time.monotonic()
                    time.sleep(max(0.0, began + seconds_in - time.monotonic()))
                    self.assertEqual(shop.requests(), ["/1.txt"], "the wait is over already")
                    getattr(self, action)(shop, program)
                    if requests[-1] != "/1.txt":
                        shop.wait_for_request(requests[-1], timeout=HOLD_SECONDS + 30)
                    elif program.process.poll() is None:
                        time.sleep(max(0.0, began + HOLD_SECONDS + 2 - time.monotonic()))
                    # A further request would come within this; once the
                    # program has ended, only one already on its way can.
                    time.sleep(1)
                    self.assertEqual(shop.requests(), requests)
                finally:
                    product.end(session, program)
                    shop.close()

    def screen_point(self, point):
        return self.origin[0] + point[0], self.origin[1] + point[1]

    def hung_test(self, shop, program):
        for _ in range(3):
            lines, _ = session.probe("hung-test", "--class", MAIN_CLASS, 2000)
            self.assertEqual([(line["answered"], line["ms"] < QUICK_MS) for line in lines], [(True, True)],
                             lines)

    def press_tile(self, shop, program):
        session.probe("click", *self.screen_point(TILE_POINT))
        # The press is taken and held: the window goes on answering.
        lines, _ = session.probe("hung-test", "--class", MAIN_CLASS, 2000)
        self.assertEqual([line["answered"] for line in lines], [True], lines)
        time.sleep(1)
        self.assertEqual(shop.requests(), ["/1.txt"], "the press acted during the wait")

    def close_box(self, shop, program):
        self.ends_at_once(program, "close", "--class", MAIN_CLASS)

    def escape(self, shop, program):
        self.ends_at_once(program, "esc", "--class", MAIN_CLASS)

    def ends_at_once(self, program, *command):
        _, code = session.probe(*command)
        self.assertEqual(code, 0, f"no MainWindow for {command[0]}")
        try:
            self.assertEqual(program.wait(END_SECONDS), 0)
        except subprocess.TimeoutExpired:
            self.fail(f"still running {END_SECONDS} s after {command[0]}")

    def point(self, shop, program):
        points = {"tile": TILE_POINT, "background": BACKGROUND_POINT}
        during = {place: session.pointer_at(*self.screen_point(point)) for place, point in points.items()}
        self.assertEqual(shop.requests(), ["/1.txt"], "the wait was over before the pointer was read")
        self.assertTrue(shop.wait_for_request("/", timeout=HOLD_SECONDS + 10), shop.requests())
        time.sleep(1)
        after = {place: session.pointer_at(*self.screen_point(point)) for place, point in points.items()}
        wanted = self.pointers
        self.assertEqual((during, after),
                         ({"tile": wanted["appstarting"], "background": wanted["appstarting"]},
                          {"tile": wanted["hand"], "background": wanted["arrow"]}))


if __name__ == "__main__":
    unittest.main()
