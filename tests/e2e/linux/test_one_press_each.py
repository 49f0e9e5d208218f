"""A key held down presses once, and nothing presses through a modal window:
a held Enter on a tile asks for its page once and on 去官网更新 opens the
official site once; a screen reader's press on a tile under NoticeWindow or
under the network message does nothing, the tile reads as unavailable, and
it presses again once the modal window is gone."""

import base64
import os
import subprocess
import tempfile
import time
import unittest

from tests.harness import url_recorder
from tests.harness.accessibility import AccessibilityBus, find
from tests.harness.class_resources import for_the_class
from tests.harness.display import XSession
from tests.harness.program import BUILD, Program
from tests.harness.shop import OFFICIAL_PORT, Shop
from tests.harness.waiting import wait_for

MAIN_TITLE = "Tolvane V1.0.1.0"
NOTICE_TITLE = "有新版本啦……"
MESSAGE_TITLE = "信息："
BLANK = {"body": "<html><body></body></html>", "type": "text/html"}
BRAND = "/?mod=brand"
NINE = "/?mod=goods&ac=nine"
# Long enough for the keyboard's own repeat (Xvfb's: after 660 ms, 25 a
# second) to send a few dozen repeats.
HELD = 2.0


def pressed_tiles(trace):
    """How many tile presses the program's trace has run."""
    with open(trace, encoding="utf-8") as f:
        return sum(line.split()[1:] == ["tile", "pressed"] for line in f)


class HeldKeys(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.x = for_the_class(cls, XSession())
        cls.bus = for_the_class(cls, AccessibilityBus(cls.x.env))

    def focus(self, pid, window, name, keys_before):
        """Gives the named control the keyboard by Tab, as a user would."""
        self.x.run("xdotool", "windowactivate", "--sync", str(window), check=False)
        for key in keys_before:
            self.x.run("xdotool", "key", "--clearmodifiers", key)

        def focused():
            tree = self.bus.tree(pid, timeout=0)
            return tree and any("focused" in node["states"] for node in find(tree, name=name))

        self.assertTrue(wait_for(focused, timeout=15), f"{name} never had the keyboard")

    def hold(self, key):
        self.x.run("xdotool", "keydown", key)
        time.sleep(HELD)  # the key is held this long
        self.x.run("xdotool", "keyup", key)

    def test_a_held_enter_on_a_tile_asks_for_its_page_once(self):
        shop = Shop(script={"/": BLANK, BRAND: BLANK, NINE: BLANK})
        self.addCleanup(shop.close)
        trace = os.path.join(shop.dir, "trace.txt")
        program = Program(self.x, env={"TOLVANE_START_TRACE": trace, **self.bus.program_env})
        self.addCleanup(program.kill)
        window = self.x.find_window(MAIN_TITLE, pid=program.pid)
        self.assertIsNotNone(window, "MainWindow never appeared")
        self.assertTrue(shop.wait_for_request("/", timeout=30), shop.requests())
        # From the page, which has no links: the first tile, then the second.
        self.focus(program.pid, window, "品牌折扣", ["Tab", "Tab"])
        self.hold("Return")
        # A press after the held key: once its page is asked for, every
        # repeat before it has been handled.
        self.x.run("xdotool", "key", "Tab", "Return")
        self.assertTrue(shop.wait_for_request(NINE, timeout=30), shop.requests())
        self.assertEqual(pressed_tiles(trace), 2, "the held Enter pressed more than once")
        self.assertEqual(shop.requests().count(BRAND), 1, shop.requests())

    def test_a_held_enter_on_update_opens_the_official_site_once(self):
        home = tempfile.mkdtemp(prefix="tolvane-home-")
        opened_log = url_recorder.install(home)
        notice = os.path.join(home, "notice.txt")
        with open(notice, "wb") as f:
            f.write("新版本来了\r\n".encode("gbk"))
        env = dict(self.x.env, HOME=home, XDG_CONFIG_HOME=os.path.join(home, ".config"),
                   **self.bus.program_env)
        driver = subprocess.Popen([os.path.join(BUILD, "show_notice_window"), notice], env=env)
        self.addCleanup(driver.kill)
        window = self.x.find_window(NOTICE_TITLE, pid=driver.pid)
        self.assertIsNotNone(window, "NoticeWindow never appeared")
        # The notice box has the keyboard; Tab goes to 去官网更新.
        self.focus(driver.pid, window, "去官网更新", ["Tab"])
        self.hold("Return")
        # Esc after the held key: once NoticeWindow is gone, every repeat
        # before it has been handled, and any site it opened been started.
        self.x.run("xdotool", "key", "Escape")
        self.assertTrue(wait_for(lambda: not self.x.find_window(NOTICE_TITLE, pid=driver.pid, timeout=0)),
                        "Esc did not close NoticeWindow")
        official = [f"http://127.0.0.1:{OFFICIAL_PORT}/"]
        self.assertEqual(wait_for(lambda: url_recorder.opened(opened_log)), official)
        # The sites a repeat started are written by programs of their own.
        self.assertFalse(wait_for(lambda: url_recorder.opened(opened_log) != official, timeout=2),
                         url_recorder.opened(opened_log))


class ScreenReaderUnderAModalWindow(unittest.TestCase):
    # The status answers that bring the modal window, and its title.
    MODALS = [
        ("NoticeWindow", ["no", "no"], NOTICE_TITLE),
        ("the network message", ["maybe", "maybe"], MESSAGE_TITLE),
    ]

    @classmethod
    def setUpClass(cls):
        cls.x = for_the_class(cls, XSession())
        cls.bus = for_the_class(cls, AccessibilityBus(cls.x.env))

    def tile(self, pid):
        tree = self.bus.tree(pid, ready=lambda tree: find(tree, name="9.9元专区"))
        self.assertIsNotNone(tree, "the program is not on the accessibility bus")
        return find(tree, name="9.9元专区")[0]

    def test_a_tile_refuses_the_press_and_reads_unavailable_until_the_modal_window_goes(self):
        notice = {"body_b64": base64.b64encode("新版本来了\r\n".encode("gbk")).decode()}
        for name, answers, title in self.MODALS:
            with self.subTest(name):
                shop = Shop(script={"/1.txt": answers, "/new.txt": notice, "/": BLANK, NINE: BLANK})
                trace = os.path.join(shop.dir, "trace.txt")
                program = Program(self.x, env={"TOLVANE_START_TRACE": trace, **self.bus.program_env})
                try:
                    modal = self.x.find_window(title, pid=program.pid)
                    self.assertIsNotNone(modal, f"no {name}")
                    # A modal window is shown, then the others are disabled.
                    unavailable = wait_for(
                        lambda: not {"enabled", "sensitive"} & set(self.tile(program.pid)["states"]))
                    self.assertTrue(unavailable, f"the tile reads {self.tile(program.pid)['states']}")
                    # The bridge answers "done" before it hands the action on,
                    # so only what the press did tells.
                    self.bus.do_action(program.pid, "9.9元专区", "click")
                    self.x.press_key(modal, "Escape")
                    self.assertTrue(wait_for(lambda: "enabled" in self.tile(program.pid)["states"]),
                                    "the tile stayed unavailable")
                    self.bus.do_action(program.pid, "9.9元专区", "click")
                    self.assertTrue(shop.wait_for_request(NINE, timeout=20), shop.requests())
                    self.assertEqual(pressed_tiles(trace), 1, "a press went through the modal window")
                finally:
                    program.kill()
                    shop.close()


if __name__ == "__main__":
    unittest.main()
