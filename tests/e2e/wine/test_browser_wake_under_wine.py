"""The wait a page's load sleeps in, and the web browser control's
notifications, under Wine: a test driver (browser_wake.exe) stands in for the
control (Wine's has no engine to finish a page with) and fires each
notification from another thread while the user-interface thread sleeps in
the wait. A document or download complete, a failed navigation, a change of
the ready state and a closed browser each end the wait at once; what says
nothing of the ready state lets it sleep on. The wait sleeps with no limit
on this platform, and the sinks are gone, and freed, once the browser is.

The real program, its home page held back by the shop, wakes for the loading
indicator's animation and next to nothing else, as it writes each return
from its wait to the file TOLVANE_START_TRACE names."""

import os
import tempfile
import time
import unittest
from collections import Counter

from tests.e2e.wine import product
from tests.e2e.wine.product import close_session, open_session
from tests.harness.shop import Shop
from tests.harness.wine import wait_for, windows_path

DRIVER = "browser_wake.exe"
# The driver fires 100 ms into a wait of 1500 ms.
WOKE_WITHIN_MS = 700
SLEPT_AT_LEAST_MS = 1400

CASES = [
    ("DocumentComplete", "document_complete", True),
    ("DownloadComplete", "download_complete", True),
    ("NavigateError", "navigate_error", True),
    ("the ready state changed", "ready_state_changed", True),
    ("the status text changed", "status_text_changed", False),
    ("another property changed", "other_property_changed", False),
    ("the browser closed", "browser_closed", True),
]

# The page is held well beyond the count; the count starts once the start's
# own work is over.
HOLD_SECONDS = 40
SETTLE_SECONDS = 4
COUNT_SECONDS = 5
OTHER_WAKES_PER_SECOND = 2


def setUpModule():
    global session, home
    home, session = open_session("tolvane-wine-browser-wake-home-")


def tearDownModule():
    close_session(home, session)


class WaitForTheBrowser(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        if not os.path.isfile(os.path.join(session.bin, DRIVER)):
            raise AssertionError(f"no {DRIVER} in {session.bin}: build the target browser_wake")
        with tempfile.TemporaryFile() as output:
            program = session.start(DRIVER, output=output)
            try:
                cls.code = program.wait(timeout=120)
            finally:
                program.kill()
            output.seek(0)
            cls.text = output.read().decode("utf-8", "replace")
        cls.values = {}
        for line in cls.text.splitlines():
            fields = line.split()
            if len(fields) >= 2 and fields[-1].isdigit():
                cls.values[tuple(fields[:-1])] = int(fields[-1])

    def test_the_driver_ends_cleanly(self):
        self.assertEqual(self.code, 0, self.text)

    def test_the_wait_sleeps_until_an_event(self):
        self.assertEqual(self.values.get(("events_wake",)), 1, self.text)

    def test_each_notification_of_the_ready_state_ends_the_wait(self):
        for name, key, wakes in CASES:
            with self.subTest(name):
                slept = self.values.get(("case", key))
                self.assertIsNotNone(slept, self.text)
                if wakes:
                    self.assertLess(slept, WOKE_WITHIN_MS, self.text)
                else:
                    self.assertGreaterEqual(slept, SLEPT_AT_LEAST_MS, self.text)

    def test_the_closed_browser_lets_its_sinks_go(self):
        self.assertEqual(self.values.get(("advised",)), 0, self.text)
        self.assertEqual(self.values.get(("sink_left",)), 0, self.text)


class PageHeldBack(unittest.TestCase):
    def test_the_wait_wakes_for_the_animation_and_little_else(self):
        folder = product.program_copy(session, home.path)
        trace = os.path.join(home.path, "wakes.txt")
        shop = Shop(script={"/": {"hold": HOLD_SECONDS, "close": True}})
        session.env["TOLVANE_START_TRACE"] = windows_path(trace)
        try:
            program = session.start(os.path.join(folder, "tolvane.exe"))
        finally:
            del session.env["TOLVANE_START_TRACE"]
        try:
            self.assertTrue(wait_for(lambda: "navigate" in read(trace), timeout=60), read(trace))
            time.sleep(SETTLE_SECONDS + COUNT_SECONDS)
            moments = [line.split(" ", 1) for line in read(trace).splitlines()]
        finally:
            product.end(session, program)
            shop.close()
        last = float(moments[-1][0])
        wakes = [moment for clock, moment in moments
                 if moment.startswith("wake ") and float(clock) > last - COUNT_SECONDS]
        self.assertIn("wake timer", wakes, "no wake at all for the animation: " + read(trace)[-2000:])
        others = [moment for moment in wakes if moment != "wake timer"]
        self.assertLessEqual(len(others), OTHER_WAKES_PER_SECOND * COUNT_SECONDS, Counter(others))


def read(path):
    try:
        with open(path, encoding="utf-8", errors="replace") as f:
            return f.read()
    except OSError:
        return ""


if __name__ == "__main__":
    unittest.main()
