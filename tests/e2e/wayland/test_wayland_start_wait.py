"""The start's wait on a Wayland desktop: while the shop holds the status file
back, MainWindow answers the compositor's ping (Weston pings a client whose
window the pointer comes onto, and shows it as busy when no pong comes)."""

import os
import re
import tempfile
import time
import unittest

from tests.e2e.wayland.session import Desktop
from tests.harness.program import TITLE
from tests.harness.shop import Shop

HOLD = 12  # seconds the shop keeps /1.txt back
PONG_WAIT = 1.0  # Weston counts a client busy after 200 ms; the machine may be busy too
# What libwayland writes with WAYLAND_DEBUG=1: events the client gets, and its
# requests after an arrow.
PING = re.compile(r"(?<!-> )xdg_wm_base@\d+\.ping\((\d+)\)")
PONG = re.compile(r"-> xdg_wm_base@\d+\.pong\((\d+)\)")
# The program's error output goes to a file: a pipe nobody reads would fill
# with the protocol's lines and stop the program.
INTO_LOG = ["sh", "-c", 'exec "$0" "$@" 2>"$TOLVANE_WAYLAND_LOG"']


class StartWaitOnWayland(unittest.TestCase):
    def setUp(self):
        self.desktop = Desktop()
        self.addCleanup(self.desktop.close)

    def pings_and_pongs(self, log):
        with open(log, errors="replace") as f:
            text = f.read()
        return PING.findall(text), PONG.findall(text)

    def test_main_window_answers_the_compositors_ping_during_the_wait(self):
        shop = Shop(script={"/1.txt": {"hold": HOLD, "body": "yes"}})
        self.addCleanup(shop.close)
        log = os.path.join(tempfile.mkdtemp(prefix="tolvane-wayland-log-"), "wayland.txt")
        program = self.desktop.start(wrapper=INTO_LOG,
                                     env={"WAYLAND_DEBUG": "1", "TOLVANE_WAYLAND_LOG": log})
        self.addCleanup(program.kill)
        window = self.desktop.weston.find_window(TITLE, pid=program.pid, timeout=12)
        self.assertIsNotNone(window, "MainWindow is not on the screen while the fetch waits")
        self.assertTrue(shop.wait_for_request("/1.txt", timeout=20))
        began = time.monotonic()
        left, top, right, bottom = window.opaque
        for moment in (2, 5):
            with self.subTest(seconds_into_the_wait=moment):
                time.sleep(max(0.0, began + moment - time.monotonic()))
                self.desktop.weston.x.run("xdotool", "mousemove", "--sync", "1", "1")
                self.desktop.weston.click((left + right) // 2, (top + bottom) // 2)  # the empty browser
                time.sleep(PONG_WAIT)
                pings, pongs = self.pings_and_pongs(log)
                self.assertTrue(pings, "the program took in no ping")
                self.assertEqual(pongs, pings, "a ping without its pong")
        self.assertEqual(shop.requests(), ["/1.txt"], "the wait ended before the checks")


if __name__ == "__main__":
    unittest.main()
