"""What a screen reader reads for MainWindow's controls under Wine. The
standard accessibility of a window names it by its window text, so the probe
reads each control's text; the screen shows none of it."""

import time
import unittest

from tests.harness.wine import WineSession

# Child ids are the design's order from 100.
NAMES = [
    (100, "home tile", "九块九包邮购"),
    (101, "brand tile", "品牌折扣"),
    (102, "nine tile", "9.9元专区"),
    (103, "nineteen tile", "19.9专区"),
    (104, "jingpin tile", "精品折扣"),
    (105, "business tile", "商家报名"),
    (107, "browser", "商城页面"),
    (108, "loading indicator", "正在加载"),
    (109, "badge", "有新版本"),
]
BROWSER = 107


def setUpModule():
    global session
    session = WineSession()


def tearDownModule():
    session.close()


class AccessibleNamesUnderWine(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.program, _, _ = session.start_main_window("show_main_window.exe")
        cls.addClassCleanup(cls.program.kill)
        time.sleep(1)  # the first paint
        cls.window, cls.children = session.main_window()
        cls.shot = session.x.screenshot()

    def test_each_control_is_named_by_its_window_text(self):
        for child, name, text in NAMES:
            with self.subTest(name):
                self.assertEqual(self.children[child]["text"], text)

    def test_the_empty_browser_shows_no_text_of_its_own(self):
        # The host's window text would be drawn, if at all, from its top left.
        left, top = self.window["client_origin"]
        x0, y0 = 197 + 4, 9 + 4
        colours = {self.shot.pixel(left + x, top + y)
                   for x in range(x0, x0 + 200) for y in range(y0, y0 + 40)}
        self.assertEqual(len(colours), 1, sorted(colours)[:5])


if __name__ == "__main__":
    unittest.main()
