"""NoticeWindow over MainWindow on the real backend, opened by a test driver
with a notice file: its place, its text, the modal state and its two buttons."""

import os
import subprocess
import tempfile
import time
import unittest

from tests.harness import url_recorder
from tests.harness.accessibility import AccessibilityBus, find
from tests.harness.display import SCREEN, XSession
from tests.harness.program import BUILD
from tests.harness.shop import OFFICIAL_PORT, Shop

NOTICE = ("新版本 V1.0.2.0 已发布！\r\n\r\n" +
          "".join(f"{i}. 修复了若干问题，提升了商品页面的载入速度。\r\n" for i in range(1, 30))).encode("gbk")
BUTTON_UPDATE = (203 + 40, 200 + 14)
BUTTON_IGNORE = (291 + 40, 200 + 14)
EDIT_BOX_MIDDLE = (190, 100)
NINE_TILE = (134, 137)
HOLD = 4


class NoticeWindowOnScreen(unittest.TestCase):
    def setUp(self):
        self.x = XSession()
        self.addCleanup(self.x.close)
        self.bus = AccessibilityBus(self.x.env)
        self.addCleanup(self.bus.close)
        self.shop = Shop(script={"/": {"hold": HOLD}})
        self.addCleanup(self.shop.close)
        self.home = tempfile.mkdtemp(prefix="tolvane-home-")
        self.opened_log = url_recorder.install(self.home)
        notice = os.path.join(self.home, "notice.txt")
        with open(notice, "wb") as f:
            f.write(NOTICE)
        env = dict(self.x.env, HOME=self.home, XDG_CONFIG_HOME=os.path.join(self.home, ".config"),
                   **self.bus.program_env)
        self.driver = subprocess.Popen([os.path.join(BUILD, "show_notice_window"), notice], env=env)
        self.addCleanup(self.driver.kill)
        self.notice = self.x.find_window("有新版本啦……", pid=self.driver.pid)
        self.assertIsNotNone(self.notice, "NoticeWindow never appeared")
        self.main = self.x.find_window("Tolvane V1.0.1.0", pid=self.driver.pid)
        self.notice_origin = self.x.client_geometry(self.notice)[:2]
        self.main_origin = self.x.client_geometry(self.main)[:2]

    def click_notice(self, point):
        self.x.click(self.notice_origin[0] + point[0], self.notice_origin[1] + point[1])

    def notice_open(self):
        return self.x.find_window("有新版本啦……", pid=self.driver.pid, timeout=0.5) is not None

    def test_title_place_and_size(self):
        left, top, width, height = self.x.client_geometry(self.notice)
        self.assertEqual(self.x.window_title(self.notice), "有新版本啦……")
        self.assertEqual((width, height), (380 - 6, 261 - 29))
        self.assertEqual((left, top), ((SCREEN[0] - 380) // 2 + 3, (SCREEN[1] - 261) // 2 + 26))
        self.x.screenshot(os.path.join(BUILD, "..", "notice-window.png"))

    def test_only_main_window_has_a_taskbar_button(self):
        for name, window, skips in [("NoticeWindow", self.notice, True), ("MainWindow", self.main, False)]:
            with self.subTest(name):
                state = self.x.run("xprop", "-id", str(window), "_NET_WM_STATE")
                self.assertEqual("_NET_WM_STATE_SKIP_TASKBAR" in state, skips, state)

    def test_the_notice_box_as_a_screen_reader_finds_it(self):
        tree = self.bus.tree(self.driver.pid, ready=lambda tree: find(tree, role="text"))
        self.assertIsNotNone(tree, "the driver is not on the accessibility bus")
        # Announced as a dialog with its title.
        box = find(find(tree, role="dialog", name="有新版本啦……")[0], role="scroll pane")[0]
        text = find(box, role="text")[0]
        bars = {orientation: "showing" in bar["states"]
                for bar in find(box, role="scroll bar")
                for orientation in ("horizontal", "vertical") if orientation in bar["states"]}
        seen = {"text": text["text"], "several lines": "multi line" in text["states"],
                "editable": "editable" in text["states"], "scroll bars on the screen": bars}
        self.assertEqual(seen, {"text": NOTICE.decode("gbk"), "several lines": True, "editable": False,
                                "scroll bars on the screen": {"vertical": True, "horizontal": False}})

    def test_select_all_and_copy_take_the_notice_with_no_click(self):
        # The focus is in the notice from the start: the keys alone select and copy it.
        self.x.press_key(self.notice, "ctrl+a")
        self.x.press_key(self.notice, "ctrl+c")
        copied = None
        deadline = time.time() + 5
        while time.time() < deadline and not copied:
            copied = subprocess.run(["xclip", "-o", "-selection", "clipboard"], env=self.x.env,
                                    capture_output=True, timeout=10).stdout
            time.sleep(0.2)
        self.assertEqual(copied.decode(), NOTICE.decode("gbk"))

    def test_main_window_takes_no_input_while_open_and_does_after_esc(self):
        tile = (self.main_origin[0] + NINE_TILE[0], self.main_origin[1] + NINE_TILE[1])
        self.x.click(*tile)
        time.sleep(1)
        self.assertEqual(self.shop.requests(), [], "a tile acted while NoticeWindow was open")
        self.assertTrue(self.notice_open())
        self.x.press_key(self.notice, "Escape")
        deadline = time.time() + 5
        while time.time() < deadline and self.notice_open():
            time.sleep(0.1)
        self.assertFalse(self.notice_open())
        self.x.click(*tile)
        self.assertTrue(self.shop.wait_for_request("/?mod=goods&ac=nine"), "MainWindow stayed disabled")

    def test_update_opens_the_official_site_and_stays_open(self):
        self.click_notice(BUTTON_UPDATE)
        deadline = time.time() + 10
        while time.time() < deadline and not url_recorder.opened(self.opened_log):
            time.sleep(0.1)
        self.assertEqual(url_recorder.opened(self.opened_log), [f"http://127.0.0.1:{OFFICIAL_PORT}/"])
        self.assertTrue(self.notice_open())

    def test_ignore_shows_the_shop_and_closes_only_after_the_load(self):
        self.click_notice(BUTTON_IGNORE)
        self.assertTrue(self.shop.wait_for_request("/"))
        time.sleep(1)
        self.assertTrue(self.notice_open(), "closed before the page had loaded")
        deadline = time.time() + HOLD + 10
        while time.time() < deadline and self.notice_open():
            time.sleep(0.2)
        self.assertFalse(self.notice_open())
        self.assertIsNone(self.driver.poll(), "the program ended with NoticeWindow")


class NoticeTextShown(unittest.TestCase):
    """The notice as the edit box holds it, copied out as a user would copy it."""

    ROWS = [
        # A stray 0xFF, a lead byte before a space, a body cut inside its last
        # character: every character shows, each bad byte as one U+FFFD.
        ("bad_bytes",
         "新版本".encode("gbk") + b"\xff V1.0.2.0 \xd0 " + "已发布".encode("gbk") + b"\xb1",
         "新版本\ufffd V1.0.2.0 \ufffd 已发布\ufffd"),
        # Saved as UTF-8: read as code page 936, as on Windows, but all there.
        ("utf8_file", "新版本 V1.0".encode("utf-8"), "鏂扮増鏈\ufffd V1.0"),
    ]

    def setUp(self):
        self.x = XSession()
        self.addCleanup(self.x.close)
        self.home = tempfile.mkdtemp(prefix="tolvane-home-")

    def shown(self, notice_bytes):
        notice = os.path.join(self.home, "notice.txt")
        with open(notice, "wb") as f:
            f.write(notice_bytes)
        env = dict(self.x.env, HOME=self.home, XDG_CONFIG_HOME=os.path.join(self.home, ".config"))
        driver = subprocess.Popen([os.path.join(BUILD, "show_notice_window"), notice], env=env)
        try:
            window = self.x.find_window("有新版本啦……", pid=driver.pid)
            self.assertIsNotNone(window, "NoticeWindow never appeared")
            left, top = self.x.client_geometry(window)[:2]
            self.x.click(left + EDIT_BOX_MIDDLE[0], top + EDIT_BOX_MIDDLE[1])
            self.x.run("xdotool", "key", "--clearmodifiers", "ctrl+a", "ctrl+c")
            return self.x.run("xclip", "-o", "-selection", "clipboard", "-t", "UTF8_STRING")
        finally:
            driver.kill()
            driver.wait()

    def test_every_character_shows_and_each_bad_byte_is_replaced(self):
        for name, notice_bytes, text in self.ROWS:
            with self.subTest(name):
                self.assertEqual(self.shown(notice_bytes), text)


if __name__ == "__main__":
    unittest.main()
