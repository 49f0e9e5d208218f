"""MainWindow on a real X display: its place, its controls on the screen, and
how it ends."""

import os
import subprocess
import time
import unittest

from tests.e2e.linux.pointer import ARROW, HAND, pointer_at
from tests.harness.accessibility import AccessibilityBus, find
from tests.harness.class_resources import for_the_class
from tests.harness.display import SCREEN, XSession, close_to
from tests.harness.main_window_points import screen_points
from tests.harness.program import BUILD, OUTER, TITLE, Program, expected_client_origin
from tests.harness.shop import Shop

BUTTON_FACE = (240, 240, 240)
BADGE_BLUE = (0, 136, 255)

# Where each tile shows its own colour, and where the box's background shows
# because the image is smaller than its box (client coordinates).
SCREEN_POINTS = screen_points(BUTTON_FACE)

# The hand over the tiles and the group box's own area only; the controls
# inside the box show the arrow (client coordinates).
POINTERS = [
    ("home tile", 50, 40, HAND),
    ("brand tile", 30, 200, HAND),
    ("business tile", 100, 460, HAND),
    ("group box frame", 500, 4, HAND),
    ("window background", 3, 3, ARROW),
    ("browser's raised border", 198, 200, ARROW),
    ("blank page in the browser", 500, 250, ARROW),
]
NINE_TILE = (134, 137)
INDICATOR_CENTRE = (572, 215)
HOLD = 6


class MainWindowOnScreen(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.x = for_the_class(cls, XSession())
        # The shop is up and its home page is blank, so the browser area is
        # plain wherever no control of ours covers it.
        cls.shop = for_the_class(cls, Shop(script={
            "/": {"body": "<html><body></body></html>", "type": "text/html"},
            "/?mod=goods&ac=nine": {"hold": HOLD}}))

    def start(self, **kwargs):
        program = Program(self.x, **kwargs)
        self.addCleanup(program.kill)
        # Under a wrapper (gdb) the window belongs to the wrapper's child.
        pid = None if kwargs.get("wrapper") else program.pid
        window = self.x.find_window("Tolvane V1.0.1.0", pid=pid)
        self.assertIsNotNone(window, "MainWindow never appeared")
        return program, window

    def test_window_its_place_and_controls_then_esc_ends_with_code_zero(self):
        program, window = self.start(args=["--help", "anything"], cwd="/")
        self.assertEqual(self.x.window_title(window), TITLE)
        left, top, width, height = self.x.client_geometry(window)
        self.assertEqual((left, top), expected_client_origin(SCREEN))
        self.assertEqual((width, height), (OUTER[0] - 6, OUTER[1] - 29))
        self.assertEqual(os.readlink(f"/proc/{program.pid}/cwd"), BUILD)

        time.sleep(2)  # the blank home page loads and the indicator goes
        shot = self.x.screenshot(os.path.join(BUILD, "..", "main-window.png"))
        for name, x, y, color in SCREEN_POINTS:
            with self.subTest(name):
                seen = shot.pixel(left + x, top + y)
                self.assertTrue(close_to(seen, color), f"{name}: {seen} instead of {color}")

        # The badge and the loading indicator are hidden at start.
        for name, x0, y0, x1, y1 in [("badge", 862, 13, 930, 89), ("indicator", 523, 166, 622, 265)]:
            with self.subTest(name):
                colors = {shot.pixel(left + x, top + y) for x in range(x0, x1, 3) for y in range(y0, y1, 3)}
                self.assertNotIn(BADGE_BLUE, colors)
                self.assertEqual(len(colors), 1, f"{name} area is not plain browser: {sorted(colors)[:5]}")

        self.x.press_key(window, "Escape")
        self.assertEqual(program.wait(), 0)

    def test_hand_pointer_over_the_tiles_and_the_group_box_only(self):
        program, window = self.start()
        left, top, _, _ = self.x.client_geometry(window)
        self.assertTrue(self.shop.wait_for_request("/"))
        time.sleep(1)
        for name, x, y, wanted in POINTERS:
            with self.subTest(name):
                self.assertIn(pointer_at(self.x, left + x, top + y), wanted)
        # The loading indicator, which is there only while a page loads.
        self.x.click(left + NINE_TILE[0], top + NINE_TILE[1])
        self.assertTrue(self.shop.wait_for_request("/?mod=goods&ac=nine"))
        time.sleep(1)
        self.assertIn(pointer_at(self.x, left + INDICATOR_CENTRE[0], top + INDICATOR_CENTRE[1]), ARROW)

    def test_the_system_menu_close_ends_with_code_zero(self):
        program, window = self.start()
        self.x.press_key(window, "alt+F4")
        self.assertEqual(program.wait(), 0)

    def test_the_clean_up_runs_exactly_once_at_the_end(self):
        # gdb counts the calls without anything in the program to help it.
        gdb = ["gdb", "-q", "-batch", "-ex", "set pagination off", "-ex",
               'dprintf app::ExitCleanup,"exit-cleanup-ran\\n"', "-ex", "run", "--args"]
        program, window = self.start(wrapper=gdb)
        self.x.press_key(window, "Escape")
        program.wait(60)
        self.assertEqual(program.output.count("exit-cleanup-ran"), 1, program.output[-2000:])
        self.assertIn("exited normally", program.output)


class ScreenReaderNames(unittest.TestCase):
    """The tiles, the badge and the browser as a screen reader finds them."""

    # Each tile by the words its picture shows; the badge once, its label
    # being part of it.
    BUTTONS = [("九块九包邮购", 1), ("品牌折扣", 1), ("9.9元专区", 1), ("19.9专区", 1),
               ("精品折扣", 1), ("商家报名", 1), ("有新版本", 1)]

    def test_tiles_and_badge_are_named_buttons_and_the_browser_is_named(self):
        x = XSession()
        self.addCleanup(x.close)
        bus = AccessibilityBus(x.env)
        self.addCleanup(bus.close)
        shop = Shop(script={"/": {"body": "<html><body></body></html>", "type": "text/html"}})
        self.addCleanup(shop.close)
        program = Program(x, env=bus.program_env)
        self.addCleanup(program.kill)
        self.assertIsNotNone(x.find_window("Tolvane V1.0.1.0", pid=program.pid))
        tree = bus.tree(program.pid, ready=lambda tree: find(tree, name="九块九包邮购"))
        self.assertIsNotNone(tree, "the program is not on the accessibility bus")
        for name, count in self.BUTTONS:
            with self.subTest(name):
                self.assertEqual([node["role"] for node in find(tree, name=name)], ["push button"] * count)
        self.assertEqual(len(find(tree, name="商城页面")), 1, "the browser has no name")


class HiddenControlsWhenShown(unittest.TestCase):
    """The badge and the loading indicator, made visible by a test driver."""

    def test_badge_label_and_playing_indicator(self):
        x = XSession()
        self.addCleanup(x.close)
        driver = subprocess.Popen([os.path.join(BUILD, "show_main_window"), "badge", "indicator"],
                                  env=x.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.addCleanup(driver.kill)
        window = x.find_window("Tolvane V1.0.1.0", pid=driver.pid)
        self.assertIsNotNone(window)
        left, top, _, _ = x.client_geometry(window)
        # The driver shows the badge once MainWindow is on the screen, and the
        # browser's process starts right after the first frame: the badge may
        # come a moment after the window.
        badge_points = [(861, 12), (936, 87), (870, 80)]
        deadline = time.time() + 10
        while True:
            first = x.screenshot()
            painted = all(close_to(first.pixel(left + px, top + py), BADGE_BLUE) for px, py in badge_points)
            if painted or time.time() > deadline:
                break
            time.sleep(0.2)
        # The square is blue where the label leaves it, the label's text white.
        for px, py in badge_points:
            self.assertTrue(close_to(first.pixel(left + px, top + py), BADGE_BLUE))
        label = {first.pixel(left + px, top + py) for px in range(879, 926) for py in range(28, 81)}
        self.assertIn((255, 255, 255), label)
        # Frames change every 70 ms; a busy machine may delay a few of them.
        def frame(picture):
            return [picture.pixel(left + px, top + py) for px in range(523, 623, 2) for py in range(166, 266, 2)]
        frames = [frame(first)]
        for _ in range(10):
            time.sleep(0.3)
            frames.append(frame(x.screenshot()))
            if frames[-1] != frames[0]:
                break
        self.assertTrue(frames[-1] != frames[0], "the loading animation does not play")
        self.assertIn((255, 255, 255), set(frames[0]), "the indicator's white background")


if __name__ == "__main__":
    unittest.main()
