"""NoticeWindow on a Wayland desktop, opened by the real start when the shop
announces a new version: tied to MainWindow and kept in front of it, modal,
its close box, Esc and its two buttons."""

import base64
import os
import tempfile
import time
import unittest

from tests.e2e.linux import test_main_window as main_on_x11
from tests.e2e.linux import test_notice_window as on_x11
from tests.e2e.wayland import window_parts
from tests.e2e.wayland.session import Desktop, client_edges_hold, terminal_faults
from tests.harness import url_recorder
from tests.harness.accessibility import find
from tests.harness.class_resources import for_the_class
from tests.harness.display import close_to
from tests.harness.program import BUILD, TITLE
from tests.harness.shop import OFFICIAL_PORT, Shop

NOTICE_TITLE = "有新版本啦……"
WHITE = (255, 255, 255)
FACE = (240, 240, 240)
BADGE_BLUE = (0, 136, 255)
HOLD = 4


class NoticeWindowOnWayland(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.desktop = for_the_class(cls, Desktop())

    def setUp(self):
        self.shop = Shop(script={"/1.txt": ["no", "no"],
                                 "/new.txt": {"body_b64": base64.b64encode(on_x11.NOTICE).decode()},
                                 "/": {"hold": HOLD}})
        self.addCleanup(self.shop.close)
        self.home = tempfile.mkdtemp(prefix="tolvane-home-")
        self.opened_log = url_recorder.install(self.home)
        self.program = self.desktop.start(home=self.home)
        self.addCleanup(self.program.kill)
        self.notice, self.notice_frame = self.desktop.window(self.program, NOTICE_TITLE)
        self.assertIsNotNone(self.notice, "NoticeWindow never appeared")
        self.main, self.main_frame = self.desktop.window(self.program, TITLE)
        self.notice_client = window_parts.client_area(self.notice_frame)
        self.main_client = window_parts.client_area(self.main_frame)

    def titles(self):
        """The program's windows on the screen, the front one first."""
        return [window.title for window in self.desktop.weston.windows(self.program.pid)]

    def wait_until_closed(self, timeout=10):
        deadline = time.time() + timeout
        while time.time() < deadline and NOTICE_TITLE in self.titles():
            time.sleep(0.2)
        return NOTICE_TITLE not in self.titles()

    def click_notice_button(self, name):
        self.desktop.click(self.notice, find(self.notice_frame, role="push button", name=name)[0])

    def press_tile(self):
        self.desktop.click(self.main, self.main_client, *main_on_x11.NINE_TILE)

    def end(self):
        self.program.kill()
        self.assertEqual(terminal_faults(self.program.output), [])

    def test_title_client_area_and_badge_with_the_notice_in_front(self):
        self.assertEqual(self.notice.title, NOTICE_TITLE)
        self.assertEqual(tuple(self.notice_client["box"][2:]), (380 - 6, 261 - 29))
        self.assertEqual(self.titles(), [NOTICE_TITLE, TITLE])
        shot = self.desktop.weston.screenshot(os.path.join(BUILD, "..", "notice-window-wayland.png"))
        client_edges_hold(self, shot, self.notice, self.notice_client,
                          {(1, 1): WHITE, (0, 231): FACE, (373, 231): FACE})  # inside the box's line
        badge = self.desktop.pixel(shot, self.main, self.main_client, 861, 12)
        self.assertTrue(close_to(badge, BADGE_BLUE), f"no badge: {badge}")
        self.end()

    def test_the_notice_box_holds_the_notice_and_the_focus(self):
        box = find(self.notice_frame, role="scroll pane")[0]
        text = find(box, role="text")[0]
        seen = {"text": text["text"], "several lines": "multi line" in text["states"],
                "editable": "editable" in text["states"], "focused": "focused" in text["states"]}
        self.assertEqual(seen, {"text": on_x11.NOTICE.decode("gbk"), "several lines": True,
                                "editable": False, "focused": True})
        self.end()

    def test_main_window_stays_behind_and_takes_no_input_until_esc_closes_the_notice(self):
        self.press_tile()
        self.desktop.click(self.main, window_parts.close_box(self.main_frame))
        time.sleep(1)
        self.assertEqual(self.shop.requests(), ["/1.txt", "/1.txt", "/new.txt"],
                         "a tile acted while NoticeWindow was open")
        self.assertEqual(self.titles(), [NOTICE_TITLE, TITLE], "MainWindow came in front or closed")
        self.desktop.click(self.notice, self.notice_client, 5, 215)  # the keyboard comes with a click
        self.desktop.weston.press_key("Escape")
        self.assertTrue(self.wait_until_closed())
        self.press_tile()
        self.assertTrue(self.shop.wait_for_request("/?mod=goods&ac=nine"), "MainWindow stayed disabled")
        self.end()

    def test_the_close_boxes_close_the_notice_then_the_program(self):
        self.desktop.click(self.notice, window_parts.close_box(self.notice_frame))
        self.assertTrue(self.wait_until_closed())
        self.assertEqual(self.titles(), [TITLE])
        self.desktop.click(self.main, window_parts.close_box(self.main_frame))
        self.assertEqual(self.program.wait(), 0)
        self.assertEqual(terminal_faults(self.program.output), [])

    def test_update_opens_the_official_site_and_stays_open(self):
        self.click_notice_button("去官网更新")
        deadline = time.time() + 10
        while time.time() < deadline and not url_recorder.opened(self.opened_log):
            time.sleep(0.1)
        self.assertEqual(url_recorder.opened(self.opened_log), [f"http://127.0.0.1:{OFFICIAL_PORT}/"])
        self.assertIn(NOTICE_TITLE, self.titles())
        self.end()

    def test_ignore_shows_the_shop_and_closes_only_after_the_load(self):
        self.click_notice_button("不更新，忽略")
        self.assertTrue(self.shop.wait_for_request("/"))
        time.sleep(1)
        self.assertIn(NOTICE_TITLE, self.titles(), "closed before the page had loaded")
        self.assertTrue(self.wait_until_closed(HOLD + 10))
        self.assertIsNone(self.program.process.poll(), "the program ended with NoticeWindow")
        self.end()


if __name__ == "__main__":
    unittest.main()
