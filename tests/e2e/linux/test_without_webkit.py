"""A system where WebKit cannot be loaded: the program loads it itself once
MainWindow is on the screen, so the window, its tiles and the status fetch go
on as ever, the browser stays empty (said once on standard error), a tile
press does not wait for a page that cannot come, and the program ends as
usual. WebKit's library is hidden by bubblewrap, which puts an empty file in
its place for the program alone."""

import os
import re
import subprocess
import time
import unittest

from tests.e2e.linux.test_navigation import TILES
from tests.e2e.linux.test_web_content import PAGE_ORIGIN, bubblewrap_works
from tests.harness.display import XSession, close_to
from tests.harness.program import TITLE, Program
from tests.harness.shop import Shop

LIBRARY = "libwebkit2gtk-4.1.so.0"


def webkit_library_path():
    listing = subprocess.run(["ldconfig", "-p"], capture_output=True, text=True).stdout
    found = re.search(r"^\s*" + re.escape(LIBRARY) + r" \(libc6,x86-64\) => (\S+)$", listing, re.M)
    return os.path.realpath(found.group(1)) if found else None


class WithoutWebKit(unittest.TestCase):
    def setUp(self):
        library = webkit_library_path()
        if not library or not bubblewrap_works():
            self.skipTest("WebKit's library cannot be hidden from the program here")
        self.x = XSession()
        self.addCleanup(self.x.close)
        self.shop = Shop(script={"/?mod=goods&ac=nine": {"hold": 30}})
        self.addCleanup(self.shop.close)
        hide = ["bwrap", "--dev-bind", "/", "/", "--ro-bind", "/dev/null", library, "--"]
        self.program = Program(self.x, wrapper=hide)
        self.addCleanup(self.program.kill)

    def test_the_window_works_and_the_browser_stays_empty(self):
        window = self.x.find_window(TITLE, pid=None)
        self.assertIsNotNone(window, "no MainWindow")
        self.assertTrue(self.shop.wait_for_request("/1.txt"), self.shop.requests())
        time.sleep(2)
        left, top = self.x.client_geometry(window)[:2]
        shot = self.x.screenshot()
        self.assertTrue(close_to(shot.pixel(left + PAGE_ORIGIN[0] + 300, top + PAGE_ORIGIN[1] + 200),
                                 (255, 255, 255)), "the browser shows something")
        # The tiles still take presses; no page is asked for, so none is waited for.
        self.x.click(left + TILES["图片框3"][0], top + TILES["图片框3"][1])
        time.sleep(1)
        self.x.press_key(window, "Escape")
        self.assertEqual(self.program.wait(20), 0, self.program.output)
        self.assertEqual(self.shop.requests(), ["/1.txt"], "a page was asked for without a browser")
        self.assertEqual(self.program.output.count("cannot load WebKit"), 1, self.program.output)


if __name__ == "__main__":
    unittest.main()
