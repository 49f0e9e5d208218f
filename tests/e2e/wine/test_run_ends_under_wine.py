"""How the program's run ends under Wine while it waits, and what a screen
reader hears of NoticeWindow's end.

- A close inside a loop of the system's own (the window moved by its title
  bar held down, its menu open) that a wait entered: the last window gone,
  the program ends with 0 at once, though the loop waits for a release of the
  button that another program's window now gets.
- A quit request from another process (PostThreadMessage, or PostMessage to
  MainWindow): the program ends with the request's code where its event loop
  can take it, the windows going on meanwhile, and takes no longer than its
  bound to get there.
- NoticeWindow, however it goes, raises EVENT_SYSTEM_DIALOGEND for the window
  whose EVENT_SYSTEM_DIALOGSTART it raised, as screen readers hear them from
  another process.

The waits: the start's status fetch while the shop holds /1.txt back, or a
tile's page after the start (the network message dismissed), which under
Wine never ends loading."""

import json
import os
import subprocess
import tempfile
import time
import unittest

from tests.e2e.wine import product
from tests.e2e.wine.product import (BLANK, MESSAGE_TITLE, NOTICE_B64, NOTICE_TITLE, SHOP_TILES, close_session,
                                    open_session)
from tests.harness.shop import Shop
from tests.harness.wine import MAIN_CLASS, wait_for

# Long enough that an end within it is the program's own, not the fetch's.
HOLD_SECONDS = 12
# The quit cases: the start's fetch goes on to the shop's answer.
QUIT_HOLD_SECONDS = 6
# How soon a program that ends at once has ended.
END_SECONDS = 5
QUIT_CODE = 7
TILE, TILE_POINT, TILE_PAGE = SHOP_TILES[1]
PAGE_ANSWER = {"body": "<html><body></body></html>", "type": "text/html", "close": True}

# A close inside a loop of the system's: the wait the loop is entered from,
# the loop ("move": the title bar held down; "menu": the window's menu open
# from Alt+Space), how the window is closed, and what the shop was asked for
# in all.
CLOSES = [
    ("title bar held in the status fetch, WM_CLOSE", "status", "move", "close", ["/1.txt"]),
    ("title bar held in the status fetch, Alt+F4", "status", "move", "alt+f4", ["/1.txt"]),
    ("window menu open in the status fetch, WM_CLOSE", "status", "menu", "close", ["/1.txt"]),
    ("title bar held in a page wait, WM_CLOSE", "page", "move", "close",
     ["/1.txt", "/1.txt", TILE_PAGE]),
]

# A quit request from another process: the wait it comes in, where it is
# posted (the window's thread, or the window), whether the title bar is held
# down meanwhile (Wine's loop ends on the request and drops it), whether a
# tile is pressed after it (input taken meanwhile, handed on once the start
# is over, before the loop takes the request), and what the shop was asked
# for in all.
QUITS = [
    ("to the thread in the status fetch", "status", "thread", False, True, ["/1.txt", TILE_PAGE]),
    ("to MainWindow in the status fetch", "status", "window", False, True, ["/1.txt", TILE_PAGE]),
    ("to the thread with the title bar held in the status fetch", "status", "thread", True, False,
     ["/1.txt"]),
    ("to the thread in a page wait", "page", "thread", False, False, ["/1.txt", "/1.txt", TILE_PAGE]),
]

# How NoticeWindow, opened by the start, goes: Esc, its close box (WM_CLOSE),
# or with the program at the end of its run (a quit request from outside).
NOTICE_ENDS = [
    ("Esc", "esc"),
    ("the close box", "close"),
    ("the program's end", "quit"),
]


def setUpModule():
    global session, home
    home, session = open_session("tolvane-wine-ends-home-")


def tearDownModule():
    close_session(home, session)


def caption_point(window):
    """The middle of the window's title bar, on the screen."""
    left, top, width, _ = window["rect"]
    return left + width // 2, (top + window["client_origin"][1]) // 2


class WindowEvents:
    """The probe listening to other processes' dialog WinEvents, as a screen
    reader does, from before the program starts."""

    def __init__(self, seconds):
        self.output = tempfile.TemporaryFile()
        self.process = subprocess.Popen(
            [session.loader, os.path.join(session.bin, "probe.exe"), "win-events", str(seconds * 1000)],
            env=session.env, stdin=subprocess.DEVNULL, stdout=self.output, stderr=subprocess.DEVNULL)
        if not wait_for(lambda: any(line["kind"] == "ready" for line in self.lines()), timeout=30,
                        step=0.05):
            self.close()
            raise AssertionError("the probe never listened")

    def lines(self):
        self.output.seek(0)
        text = self.output.read().decode("utf-8", "replace")
        return [json.loads(line) for line in text.splitlines() if line.startswith("{")]

    def events(self):
        return [(line["event"], line["window"]) for line in self.lines() if line["kind"] == "win-event"]

    def close(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait(10)
        self.output.close()


class RunEndsUnderWine(unittest.TestCase):

    @classmethod
    def setUpClass(cls):
        cls.folder = product.program_copy(session, home.path)

    def start(self, wait):
        """The program started, and brought into the wait: the status fetch
        the shop holds back, or a tile's page after the start. The shop."""
        if wait == "status":
            shop = Shop(script={"/1.txt": {"body": "yes", "hold": self.hold, "close": True},
                                "/": dict(BLANK, close=True), "*": PAGE_ANSWER})
        else:
            shop = Shop(script={"/1.txt": {"body": "maintenance", "close": True}, "*": PAGE_ANSWER})
        self.addCleanup(shop.close)
        self.program = session.start(os.path.join(self.folder, "tolvane.exe"))
        self.addCleanup(product.end, session, self.program)
        if wait == "page":
            self.assertTrue(wait_for(lambda: product.windows_titled(session, MESSAGE_TITLE, 500), timeout=60),
                            "no network message")
            session.probe("esc", "--title", MESSAGE_TITLE)
        found = wait_for(lambda: product.main_window_shown(session), timeout=60)
        self.assertIsNotNone(found, "MainWindow never appeared")
        self.window = found[0]
        if wait == "status":
            self.assertTrue(shop.wait_for_request("/1.txt", timeout=30), shop.requests())
        else:
            left, top = self.window["client_origin"]
            session.probe("click", left + TILE_POINT[0], top + TILE_POINT[1])
            self.assertTrue(shop.wait_for_request(TILE_PAGE, timeout=30), shop.requests())
        self.began = time.monotonic()
        return shop

    def enter_loop(self, loop):
        """The system's loop entered, as the probe sees the window's thread in it."""
        if loop == "move":
            point = caption_point(self.window)
            session.probe("press", *point)
            self.addCleanup(session.probe, "release", *point)
            flag = "moving"
        else:
            session.probe("key", "--class", MAIN_CLASS, "alt+space")
            flag = "in_menu"
        self.assertTrue(wait_for(lambda: (session.main_window()[0] or {}).get(flag), timeout=5),
                        f"the window never came into its {loop} loop")

    def ended(self, seconds):
        """The program's exit code within the time, or None."""
        try:
            return self.program.wait(max(0.1, seconds))
        except subprocess.TimeoutExpired:
            return None

    def run_cases(self, cases, run_case):
        """Each case on a program and a shop of its own, given back after it
        whatever became of it."""
        for case in cases:
            with self.subTest(case[0]):
                try:
                    run_case(*case[1:])
                finally:
                    self.doCleanups()

    def test_a_close_inside_a_loop_of_the_system_ends_the_program(self):
        self.hold = HOLD_SECONDS
        self.run_cases(CLOSES, self.close_inside_a_loop)

    def close_inside_a_loop(self, wait, loop, close, requests):
        shop = self.start(wait)
        self.enter_loop(loop)
        if close == "close":
            session.probe("close", "--class", MAIN_CLASS)
        else:
            session.probe("key", "--class", MAIN_CLASS, close)
        closed = time.monotonic()
        self.assertTrue(wait_for(lambda: session.main_window()[0] is None, timeout=END_SECONDS),
                        "MainWindow was not closed")
        # What the user does next: lets go of the button.
        if loop == "move":
            session.probe("release", *caption_point(self.window))
        code = self.ended(closed + END_SECONDS - time.monotonic())
        self.assertEqual(code, 0, f"still running {END_SECONDS} s after the close, with no window"
                         if code is None else f"ended with {code}")
        self.assertLess(time.monotonic() - self.began, HOLD_SECONDS, "it waited for the shop")
        time.sleep(1)  # a further request would come within this
        self.assertEqual(shop.requests(), requests)

    def test_a_quit_from_outside_ends_the_program_with_its_code(self):
        self.hold = QUIT_HOLD_SECONDS
        self.run_cases(QUITS, self.quit_from_outside)

    def quit_from_outside(self, wait, target, held, press, requests):
        shop = self.start(wait)
        if held:
            self.enter_loop("move")
        args = ["--to-window"] if target == "window" else []
        _, posted = session.probe("post-quit", "--class", MAIN_CLASS, QUIT_CODE, *args)
        self.assertEqual(posted, 0, "the request was not posted")
        if wait == "status":
            # The start goes on to the end of its fetch, the windows taking
            # their messages and input meanwhile.
            time.sleep(1)
            self.assertIsNone(self.program.process.poll(), "ended before the start was over")
            lines, _ = session.probe("hung-test", "--class", MAIN_CLASS, 2000)
            self.assertEqual([line["answered"] for line in lines], [True], lines)
            if press:
                left, top = self.window["client_origin"]
                session.probe("click", left + TILE_POINT[0], top + TILE_POINT[1])
            if held:
                session.probe("release", *caption_point(self.window))
            # Its bound: END_SECONDS after the shop's answer.
            bound = self.began + QUIT_HOLD_SECONDS + END_SECONDS
        else:
            bound = time.monotonic() + END_SECONDS
        code = self.ended(bound - time.monotonic())
        self.assertEqual(code, QUIT_CODE, "still running past its bound" if code is None
                         else f"ended with {code}")
        time.sleep(1)
        self.assertEqual(shop.requests(), requests)

    def test_notice_window_tells_screen_readers_it_ended(self):
        self.run_cases(NOTICE_ENDS, self.notice_window_ends)

    def notice_window_ends(self, how):
        events = WindowEvents(60)
        self.addCleanup(events.close)
        shop = Shop(script={"/1.txt": {"body": "no", "close": True},
                            "/new.txt": {"body_b64": NOTICE_B64, "close": True}, "*": PAGE_ANSWER})
        self.addCleanup(shop.close)
        self.program = session.start(os.path.join(self.folder, "tolvane.exe"))
        self.addCleanup(product.end, session, self.program)
        self.assertTrue(wait_for(lambda: product.notice_parts(session)[0], timeout=60),
                        "NoticeWindow never appeared")
        started = wait_for(lambda: [window for event, window in events.events() if event == "dialogstart"],
                           timeout=10)
        self.assertEqual(len(started or []), 1, events.lines())
        if how == "quit":
            session.probe("post-quit", "--title", NOTICE_TITLE, QUIT_CODE)
            self.assertEqual(self.ended(END_SECONDS), QUIT_CODE)
        else:
            session.probe(how, "--title", NOTICE_TITLE)
            self.assertTrue(wait_for(lambda: not product.windows_titled(session, NOTICE_TITLE),
                                     timeout=END_SECONDS), "NoticeWindow stayed")
        wait_for(lambda: len(events.events()) >= 2, timeout=10)
        self.assertEqual(events.events(), [("dialogstart", started[0]), ("dialogend", started[0])])

if __name__ == "__main__":
    unittest.main()
