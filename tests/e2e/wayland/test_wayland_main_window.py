"""MainWindow on a Wayland desktop: GTK draws the title bar and the compositor
places the window, so its place is the compositor's; its client area, its
controls, the close box, Esc and the tiles are as on X11."""

import os
import tempfile
import time
import unittest

from tests.e2e.linux import test_main_window as on_x11
from tests.e2e.wayland import window_parts
from tests.e2e.wayland.session import Desktop, client_edges_hold, terminal_faults
from tests.harness.accessibility import find
from tests.harness.class_resources import for_the_class
from tests.harness.display import close_to
from tests.harness.program import BUILD, OUTER, TITLE
from tests.harness.program import program_copy
from tests.harness.shop import Shop

WHITE = (255, 255, 255)
PAGE = (18, 52, 86)  # the home page's background
HOME_PAGE = {"body": "<html><body style='background:#123456'></body></html>", "type": "text/html"}
CLIENT = (OUTER[0] - 6, OUTER[1] - 29)
HOLD = 6
BRAND = "/?mod=brand"


class MainWindowOnWayland(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.desktop = for_the_class(cls, Desktop())
        cls.shop = for_the_class(cls, Shop(script={"/1.txt": "yes", "/": HOME_PAGE,
                                                   "/?mod=goods&ac=nine": {"hold": HOLD}}))

    def start(self, **kwargs):
        program = self.desktop.start(**kwargs)
        self.addCleanup(program.kill)
        window, frame = self.desktop.window(program, TITLE)
        self.assertIsNotNone(window, "MainWindow never appeared: " + self.desktop.weston.log())
        self.assertIsNotNone(frame, "MainWindow is not on the accessibility bus")
        return program, window, frame

    def assert_ends_cleanly(self, program):
        self.assertEqual(program.wait(), 0)
        self.assertEqual(terminal_faults(program.output), [])

    def test_title_client_area_controls_and_page_then_esc_ends_with_code_zero(self):
        program, window, frame = self.start(args=["--help", "anything"], cwd="/")
        client = window_parts.client_area(frame)
        self.assertEqual(window.title, TITLE)
        self.assertEqual(tuple(client["box"][2:]), CLIENT)
        self.assertEqual(os.readlink(f"/proc/{program.pid}/cwd"), BUILD)
        for name, count in on_x11.ScreenReaderNames.BUTTONS:
            with self.subTest(name):
                self.assertEqual([node["role"] for node in find(frame, name=name)], ["push button"] * count)

        self.assertTrue(self.shop.wait_for_request("/"))
        time.sleep(2)  # the home page is drawn and the indicator goes
        shot = self.desktop.weston.screenshot(os.path.join(BUILD, "..", "main-window-wayland.png"))
        client_edges_hold(self, shot, window, client, {(0, 0): WHITE, (CLIENT[0] - 1, 0): WHITE,
                                                       (0, CLIENT[1] - 1): WHITE,
                                                       (CLIENT[0] - 1, CLIENT[1] - 1): WHITE})
        for name, x, y, colour in on_x11.SCREEN_POINTS:
            with self.subTest(name):
                seen = self.desktop.pixel(shot, window, client, x, y)
                self.assertTrue(close_to(seen, colour), f"{name}: {seen} instead of {colour}")
        # The web process draws the shop's page; the badge and the loading
        # indicator are hidden over it.
        for name, x0, y0, x1, y1 in [("badge", 862, 13, 930, 89), ("indicator", 523, 166, 622, 265)]:
            with self.subTest(name):
                colours = {self.desktop.pixel(shot, window, client, x, y)
                           for x in range(x0, x1, 3) for y in range(y0, y1, 3)}
                self.assertEqual(colours, {PAGE})

        self.desktop.click(window, client, 3, 3)  # the keyboard comes with a click
        self.desktop.weston.press_key("Escape")
        self.assert_ends_cleanly(program)

    def test_the_close_box_ends_with_code_zero(self):
        program, window, frame = self.start()
        self.desktop.click(window, window_parts.close_box(frame))
        self.assert_ends_cleanly(program)

    def test_tab_from_the_browser_then_a_held_enter_presses_the_first_tile_once(self):
        trace = os.path.join(tempfile.mkdtemp(prefix="tolvane-trace-"), "trace.txt")
        program, window, parts = self.start(env={"TOLVANE_START_TRACE": trace})
        client = window_parts.client_area(parts)
        self.assertTrue(self.shop.wait_for_request("/"))
        time.sleep(1)
        # The keyboard comes with a click on the window's background; the
        # focus stays in the browser, whose page has no links.
        self.desktop.click(window, client, 3, 3)
        time.sleep(0.5)
        home_pages = self.shop.requests().count("/")
        self.desktop.weston.press_key("Tab")
        time.sleep(1)  # the page's Tab goes through the web process
        # Held long enough for the client's own repeat (Weston's: after
        # 400 ms, 40 a second) to send dozens.
        self.desktop.weston.hold_key("Return", 2.0)
        # A press after the held key: once its page is asked for, every
        # repeat before it has been handled.
        self.desktop.weston.press_key("Tab")
        self.desktop.weston.press_key("Return")
        self.assertTrue(self.shop.wait_for_request(BRAND, timeout=20), self.shop.requests())
        self.assertEqual(self.shop.requests().count("/"), home_pages + 1, "the first tile was not pressed once")
        with open(trace, encoding="utf-8") as f:
            presses = sum(line.split()[1:] == ["tile", "pressed"] for line in f)
        self.assertEqual(presses, 2, "the held Enter pressed more than once")
        program.kill()
        self.assertEqual(terminal_faults(program.output), [])

    def test_a_tile_press_shows_its_page_with_the_indicator_over_the_browser(self):
        program, window, frame = self.start()
        client = window_parts.client_area(frame)
        self.assertTrue(self.shop.wait_for_request("/"))
        self.desktop.click(window, client, *on_x11.NINE_TILE)
        self.assertTrue(self.shop.wait_for_request("/?mod=goods&ac=nine"))
        # The page is held back; on a busy machine the indicator's first frame
        # may take a while to reach the screen.
        deadline = time.time() + 10
        while True:
            time.sleep(0.5)
            shot = self.desktop.weston.screenshot()
            indicator = {self.desktop.pixel(shot, window, client, x, y)
                         for x in range(523, 623, 2) for y in range(166, 266, 2)}
            if (WHITE in indicator and len(indicator) > 2) or time.time() > deadline:
                break
        self.assertIn(WHITE, indicator, "no loading indicator while the page loads")
        self.assertGreater(len(indicator), 2, "the indicator shows no picture")
        program.kill()
        self.assertEqual(terminal_faults(program.output), [])


class StartOnWayland(unittest.TestCase):
    def setUp(self):
        self.desktop = Desktop()
        self.addCleanup(self.desktop.close)

    def test_main_window_is_painted_while_the_status_answer_is_still_awaited(self):
        shop = Shop(script={"/1.txt": {"hold": 15, "body": "yes"}})
        self.addCleanup(shop.close)
        program = self.desktop.start()
        self.addCleanup(program.kill)
        window = self.desktop.weston.find_window(TITLE, pid=program.pid, timeout=12)
        self.assertIsNotNone(window, "MainWindow is not on the screen while the fetch waits")
        time.sleep(0.5)
        shot = self.desktop.weston.screenshot()
        # The program cannot answer the screen reader now: the client area is
        # found as the first test sees it, at the bottom of the window.
        left, top = window.opaque[0], window.opaque[3] - CLIENT[1]
        for name, x, y, colour in [("home tile", 9, 9, (27, 161, 226)),
                                   ("business tile", 10, 468, (162, 0, 255))]:
            self.assertTrue(close_to(shot.pixel(left + x, top + y), colour), name)
        self.assertEqual(shop.requests(), ["/1.txt"], "the answer came before the check")

    def test_the_network_message_stays_over_main_window_and_esc_closes_it(self):
        shop = Shop(script={"/1.txt": "maybe"})
        self.addCleanup(shop.close)
        program = self.desktop.start()
        self.addCleanup(program.kill)
        message, box = self.desktop.window(program, "信息：")
        self.assertIsNotNone(message, "no network message")
        text = [node for node in find(box, role="label") if "showing" in node["states"]
                and node["name"] == "当前网络不通畅或数据服务器正在维护中……"]
        self.assertEqual(len(text), 1, "the message has not its words")
        main, frame = self.desktop.window(program, TITLE)
        self.desktop.click(main, window_parts.client_area(frame), 3, 3)
        time.sleep(0.5)
        self.assertEqual(self.desktop.weston.windows(program.pid)[0].title, "信息：",
                         "MainWindow came over the message")
        self.desktop.click(message, text[0])
        self.desktop.weston.press_key("Escape")
        deadline = time.time() + 10
        while time.time() < deadline and self.desktop.weston.find_window("信息：", program.pid, 0.2):
            time.sleep(0.2)
        self.assertEqual([w.title for w in self.desktop.weston.windows(program.pid)], [TITLE])
        self.desktop.click(main, window_parts.close_box(frame))
        self.assertEqual(program.wait(), 0)
        self.assertEqual(terminal_faults(program.output), [])

    def test_a_missing_skin_library_stops_with_the_error_box_and_minus_one(self):
        shop = Shop(script={"/1.txt": "yes"})
        self.addCleanup(shop.close)
        folder = program_copy(without=["libSkinH_EL.so"])
        program = self.desktop.start(program=os.path.join(folder, "tolvane"))
        self.addCleanup(program.kill)
        self.assertIsNotNone(self.desktop.weston.find_window("错误", program.pid), "no error box")
        self.assertEqual([w.title for w in self.desktop.weston.windows(program.pid)], ["错误"])
        self.desktop.weston.press_key("Return")  # a new window has the keyboard
        self.assertEqual(program.wait(20), 255)
        self.assertEqual(terminal_faults(program.output), [])
        self.assertEqual(shop.requests(), [])


if __name__ == "__main__":
    unittest.main()
