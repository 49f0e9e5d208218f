"""Keys that another program sends to one of the windows (XSendEvent, what
`xdotool key --window` does) act on that window, once, as a key the user
presses does: Esc sent to NoticeWindow closes it and nothing else."""

import base64
import os
import sys
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(__file__), ".."))
from lib.program import Program  # noqa: E402
from lib.shop import Shop  # noqa: E402
from lib.xsession import XSession  # noqa: E402

MAIN_TITLE = "Tolvane V1.0.1.0"
NOTICE_TITLE = "有新版本啦……"
BLANK = {"body": "<html><body></body></html>", "type": "text/html"}
NOTICE = base64.b64encode("新版本来了\r\n".encode("gbk")).decode()
SETTLE = 2  # seconds in which a key that acted twice would have closed a second window


class SentKeys(unittest.TestCase):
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
        deadline = time.time() + 10
        while time.time() < deadline and self.is_open(NOTICE_TITLE):
            time.sleep(0.2)
        self.assert_running_with(main=True, notice=False)

        self.send_key(self.main, "Escape")
        self.assertEqual(self.program.wait(20), 0)


if __name__ == "__main__":
    unittest.main()
