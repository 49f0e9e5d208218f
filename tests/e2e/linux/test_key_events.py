"""One press of Esc closes one window: sent by another program to a window
(XSendEvent, what `xdotool key --window` does) it acts on that window as the
user's key does, and held down past the keyboard's repeat delay it still
closes only the window it was pressed on."""

import base64
import time
import unittest

from tests.harness.display import XSession
from tests.harness.program import Program
from tests.harness.shop import Shop

MAIN_TITLE = "Tolvane V1.0.1.0"
NOTICE_TITLE = "有新版本啦……"
BLANK = {"body": "<html><body></body></html>", "type": "text/html"}
NOTICE = base64.b64encode("新版本来了\r\n".encode("gbk")).decode()
SETTLE = 2  # seconds in which a key that acted twice would have closed a second window
HOLD = 2  # seconds: past the X server's repeat delay (660 ms unless set otherwise)


class OneEscOneWindow(unittest.TestCase):
    def setUp(self):
        self.x = XSession()
        self.addCleanup(self.x.close)
        shop = Shop(script={"/1.txt": ["no", "no"], "/": BLANK, "/new.txt": {"body_b64": NOTICE}})
        self.addCleanup(shop.close)
        self.program = Program(self.x)
        self.addCleanup(self.program.kill)
        self.main = self.x.find_window(MAIN_TITLE, pid=self.program.pid)
        self.notice = self.x.find_window(NOTICE_TITLE, pid=self.program.pid)
        self.assertIsNotNone(self.main)
        self.assertIsNotNone(self.notice, "NoticeWindow never appeared")

    def send_key(self, window, key):
        # A press that closes the window leaves its release no window to go
        # to, and xdotool then fails: what the key did is checked instead.
        self.x.run("xdotool", "key", "--window", str(window), key, check=False)

    def wait_closed(self, title):
        deadline = time.time() + 10
        while time.time() < deadline and self.is_open(title):
            time.sleep(0.2)

    def is_open(self, title):
        return self.x.find_window(title, pid=self.program.pid, timeout=0.5) is not None

    def assert_running_with(self, main, notice):
        time.sleep(SETTLE)
        self.assertIsNone(self.program.process.poll(), "the program ended")
        self.assertEqual((self.is_open(MAIN_TITLE), self.is_open(NOTICE_TITLE)), (main, notice))

    def test_esc_sent_to_a_window_closes_that_window_only(self):
        # MainWindow is disabled under NoticeWindow: Esc sent to it does nothing.
        self.send_key(self.main, "Escape")
        self.assert_running_with(main=True, notice=True)

        self.send_key(self.notice, "Escape")
        self.wait_closed(NOTICE_TITLE)
        self.assert_running_with(main=True, notice=False)

        self.send_key(self.main, "Escape")
        self.assertEqual(self.program.wait(20), 0)

    def test_esc_held_down_on_notice_window_closes_it_alone(self):
        # Its repeats would reach MainWindow, which takes the keyboard as soon
        # as NoticeWindow is gone.
        self.x.run("xdotool", "windowactivate", "--sync", str(self.notice))
        self.x.run("xdotool", "keydown", "Escape")
        time.sleep(HOLD)
        self.x.run("xdotool", "keyup", "Escape")
        self.wait_closed(NOTICE_TITLE)
        self.assert_running_with(main=True, notice=False)

        self.x.press_key(self.main, "Escape")
        self.assertEqual(self.program.wait(20), 0)


if __name__ == "__main__":
    unittest.main()
