"""The start's wait on the real program while the shop holds the status file
back: MainWindow goes on answering the window manager's ping, shows the busy
pointer, keeps a tile's press for after the status, and closes at once."""

import os
import tempfile
import time
import unittest

from tests.e2e.linux.pointer import HAND, PROGRESS, pointer_at
from tests.harness.class_resources import for_the_class
from tests.harness.display import XSession
from tests.harness.program import Program, program_copy
from tests.harness.shop import Shop
from tests.harness.xlib import Screen

HOLD = 12  # seconds the shop keeps /1.txt back
BLANK = {"body": "<html><body></body></html>", "type": "text/html"}
NINE_TILE = (134, 137)
NINE_PAGE = "/?mod=goods&ac=nine"
# Longer than any answer to a ping from a window that is alive here; a window
# manager greys a window out after about 5 s.
PING_ANSWER = 1.0


class Wait:
    """One start with the status file held back: the program, its window
    and when the shop got the request."""

    def __init__(self, x):
        self.x = x
        # Off the window: a move to where the pointer already is never ends
        # (xdotool waits for the motion).
        x.run("xdotool", "mousemove", "0", "0")
        self.shop = Shop(script={"/1.txt": {"hold": HOLD, "body": "yes"}, "/": BLANK, "*": BLANK})
        self.trace = os.path.join(self.shop.dir, "start-trace.txt")
        self.program = Program(x, home=tempfile.mkdtemp(prefix="tolvane-home-"),
                               program=os.path.join(program_copy(), "tolvane"),
                               env={"TOLVANE_START_TRACE": self.trace})
        self.window = x.find_window("Tolvane V1.0.1.0", pid=self.program.pid)
        if self.window is None or not self.shop.wait_for_request("/1.txt", timeout=30):
            raise AssertionError(f"no start to wait in: {self.shop.requests()}")
        self.began = time.monotonic()
        self.origin = x.client_geometry(self.window)[:2]

    def at(self, seconds):
        """Sleeps until this long into the wait."""
        time.sleep(max(0.0, self.began + seconds - time.monotonic()))

    def navigations(self):
        """When the program navigated its browser, on the clock of
        time.monotonic (the trace's, CLOCK_MONOTONIC)."""
        with open(self.trace, encoding="utf-8") as f:
            return [float(line.split()[0]) for line in f if line.split()[1:] == ["navigate"]]

    def state(self):
        """What the program was at, for a failure's message."""
        if self.program.process.poll() is None:
            ended = "runs"
        else:
            self.program.wait(5)
            ended = f"ended with {self.program.process.returncode}, saying {self.program.output[-1500:]!r}"
        with open(self.trace, encoding="utf-8") as f:
            moments = [" ".join(line.split()[1:]) for line in f][-6:]
        return f"the program {ended}; the shop was asked for {self.shop.requests()}; its last moments {moments}"

    def client_point(self, point):
        return self.origin[0] + point[0], self.origin[1] + point[1]

    def close(self):
        self.program.kill()
        self.shop.close()


class WaitingOnTheShop(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.x = for_the_class(cls, XSession())
        cls.screen = for_the_class(cls, Screen(cls.x.display))

    def answers_pings(self, wait):
        for moment in (2, 5):
            wait.at(moment)
            asked = time.monotonic()
            self.assertTrue(self.screen.ping(wait.window, HOLD),
                            f"no answer to the ping {moment} s into the wait")
            self.assertLess(time.monotonic() - asked, PING_ANSWER, f"a slow answer {moment} s in")

    def keeps_a_press_for_after_the_status(self, wait):
        wait.at(2)
        self.x.click(*wait.client_point(NINE_TILE))
        wait.at(HOLD - 1)
        self.assertEqual(wait.shop.requests(), ["/1.txt"], "the press acted during the wait")
        self.assertTrue(wait.shop.wait_for_request(NINE_PAGE, timeout=20), wait.state())
        time.sleep(2)  # a second request, had the press acted twice
        requests = wait.shop.requests()
        self.assertEqual(requests.count(NINE_PAGE), 1, requests)
        # The start's navigation to the home page comes first, after the
        # status; the press's replaces it at once, often before WebKit has
        # sent the request, so that the shop may never see "/".
        navigations = wait.navigations()
        self.assertEqual(len(navigations), 2, navigations)
        self.assertGreater(navigations[0], wait.began + HOLD - 1, "a navigation during the wait")
        if "/" in requests:
            self.assertLess(requests.index("/"), requests.index(NINE_PAGE), requests)

    def shows_the_busy_pointer_then_the_hand(self, wait):
        wait.at(1)
        self.assertIn(pointer_at(self.x, *wait.client_point(NINE_TILE)), PROGRESS)
        self.assertTrue(wait.shop.wait_for_request("/", timeout=HOLD + 20), wait.shop.requests())
        time.sleep(0.5)
        self.assertIn(pointer_at(self.x, *wait.client_point((NINE_TILE[0] + 2, NINE_TILE[1]))), HAND)

    def closes_at_once(self, wait, close):
        wait.at(2)
        asked = time.monotonic()
        close(wait)
        self.assertEqual(wait.program.wait(HOLD + 20), 0)
        self.assertLess(time.monotonic() - asked, 3, "the close waited for the shop")
        self.assertEqual(wait.shop.requests(), ["/1.txt"])

    def test_while_the_status_file_is_held_back(self):
        rows = [
            ("answers the window manager's ping", self.answers_pings),
            ("keeps a press for after the status", self.keeps_a_press_for_after_the_status),
            ("shows the busy pointer, then the hand again", self.shows_the_busy_pointer_then_the_hand),
            ("WM_DELETE_WINDOW ends it with 0",
             lambda wait: self.closes_at_once(wait, lambda w: self.screen.ask_to_close(w.window))),
            ("Esc ends it with 0",
             lambda wait: self.closes_at_once(wait, lambda w: self.x.press_key(w.window, "Escape"))),
        ]
        for name, check in rows:
            with self.subTest(name):
                wait = Wait(self.x)
                try:
                    check(wait)
                finally:
                    wait.close()


if __name__ == "__main__":
    unittest.main()
