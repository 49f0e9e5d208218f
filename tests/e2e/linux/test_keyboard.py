"""The windows without a mouse: Tab and Shift+Tab walk the tiles, the badge
and the browser, Enter and Space press the tile with the focus, the focus
shows and comes back where it was; and a screen reader can press a tile and
hears the browser busy while a page loads."""

import base64
import time
import unittest

from tests.harness.accessibility import AccessibilityBus, find, nodes
from tests.harness.class_resources import for_the_class
from tests.harness.display import XSession
from tests.harness.program import Program
from tests.harness.shop import Shop

MAIN_TITLE = "Tolvane V1.0.1.0"
NOTICE_TITLE = "有新版本啦……"
BLANK = {"body": "<html><body></body></html>", "type": "text/html"}
NOTICE = {"body_b64": base64.b64encode("新版本来了\r\n".encode("gbk")).decode()}
HOME = "/"
BRAND = "/?mod=brand"
NINE = "/?mod=goods&ac=nine"
NINETEEN = "/?mod=goods&ac=nineteen"
JINGPIN = "/?mod=goods&ac=jingpin"
FIRST_LINK, LAST_LINK = "/one", "/two"
PAGES = {HOME, BRAND, NINE, NINETEEN, JINGPIN, FIRST_LINK, LAST_LINK}
# The home page has two links; every other page none.
LINKED = {"body": f'<html><body><a href="{FIRST_LINK}">one</a> <a href="{LAST_LINK}">two</a></body></html>',
          "type": "text/html"}
# A key in the browser goes to the web process, and Tab leaves the page from
# there: each key is given this long to act before the next.
KEY_GAP = 0.8
HOLD = 6
HOME_TILE = (6, 6, 180, 89)  # left, top, width, height in the client area


class KeyboardOnMainWindow(unittest.TestCase):
    # From the start the focus is in the browser, on the home page: each row's
    # keys, then the one page its press asks for.
    PRESSES = [
        ("through the page's links to the first tile", ["Tab", "Tab", "Tab", "Return"], HOME),
        ("second tile", ["Tab", "Return"], BRAND),
        ("third tile", ["Tab", "KP_Enter"], NINE),
        ("fourth tile", ["Tab", "Return"], NINETEEN),
        ("back to the third, Space", ["shift+Tab", "space"], NINE),
        ("on to the fifth", ["Tab", "Tab", "Return"], JINGPIN),
        # The merchant tile, the browser (the hidden badge passed over), then
        # out of its page, which has no links, to the first tile.
        ("round through the browser", ["Tab", "Tab", "Tab", "Return"], HOME),
        ("into the page at its last link", ["shift+Tab", "shift+Tab", "Return"], LAST_LINK),
        ("back out of the page", ["shift+Tab", "shift+Tab", "Return"], JINGPIN),
    ]

    def setUp(self):
        self.x = XSession()
        self.addCleanup(self.x.close)
        self.shop = Shop(script={HOME: LINKED, **{page: BLANK for page in PAGES - {HOME}}})
        self.addCleanup(self.shop.close)
        self.program = Program(self.x)
        self.addCleanup(self.program.kill)
        self.window = self.x.find_window(MAIN_TITLE, pid=self.program.pid)
        self.assertIsNotNone(self.window, "MainWindow never appeared")
        self.assertTrue(self.shop.wait_for_request(HOME, timeout=30))
        time.sleep(1)
        self.x.run("xdotool", "windowactivate", "--sync", str(self.window), check=False)
        self.shop.new_entries()

    def keys(self, *keys):
        for key in keys:
            self.x.run("xdotool", "key", "--clearmodifiers", key)
            time.sleep(KEY_GAP)

    def pages_asked(self, wait_for=None):
        deadline = time.time() + 10
        asked = []
        while time.time() < deadline:
            asked += [entry["path"] for entry in self.shop.new_entries() if entry["path"] in PAGES]
            if wait_for is None or wait_for in asked:
                break
            time.sleep(0.2)
        time.sleep(1)  # a second press would come within this
        return asked + [entry["path"] for entry in self.shop.new_entries() if entry["path"] in PAGES]

    def test_tab_and_shift_tab_walk_the_tiles_and_enter_and_space_press_once(self):
        for name, keys, page in self.PRESSES:
            with self.subTest(name):
                self.keys(*keys)
                self.assertEqual(self.pages_asked(wait_for=page), [page])

    def test_the_focused_tile_shows_the_focus_over_its_edge(self):
        left, top = self.x.client_geometry(self.window)[:2]
        x0, y0, width, height = HOME_TILE

        def edge():
            shot = self.x.screenshot()
            return [shot.pixel(left + x0 + x, top + y0 + y) for x in range(width) for y in range(height)
                    if min(x, y, width - 1 - x, height - 1 - y) < 6]

        unfocused = edge()
        self.keys("Tab", "Tab", "Tab")  # the page's two links, then the first tile
        focused = edge()
        self.keys("Tab")
        self.assertGreater(sum(a != b for a, b in zip(focused, unfocused)), 0,
                           "no focus drawn on the first tile")
        self.assertTrue(edge() == unfocused, "the focus stayed drawn on the first tile")


class FocusAroundNoticeWindow(unittest.TestCase):
    """A new version is out: NoticeWindow at the start, and the badge."""

    def setUp(self):
        self.x = XSession()
        self.addCleanup(self.x.close)
        self.shop = Shop(script={"/": BLANK, "/new.txt": NOTICE}, status="no")
        self.addCleanup(self.shop.close)
        self.program = Program(self.x)
        self.addCleanup(self.program.kill)
        self.main = self.x.find_window(MAIN_TITLE, pid=self.program.pid)
        self.notice = self.x.find_window(NOTICE_TITLE, pid=self.program.pid)
        self.assertIsNotNone(self.notice, "NoticeWindow never appeared")
        time.sleep(1)

    def keys(self, *keys):
        for key in keys:
            self.x.run("xdotool", "key", "--clearmodifiers", key)
            time.sleep(KEY_GAP)

    def notice_open(self):
        return self.x.find_window(NOTICE_TITLE, pid=self.program.pid, timeout=0.5) is not None

    def wait_notice(self, is_open):
        deadline = time.time() + 15
        while time.time() < deadline and self.notice_open() != is_open:
            time.sleep(0.2)
        return self.notice_open() == is_open

    def test_tab_to_ignore_and_enter_shows_the_shop_and_closes(self):
        # The notice has the focus; Tab goes to 去官网更新, then 不更新，忽略.
        self.x.run("xdotool", "windowactivate", "--sync", str(self.notice), check=False)
        self.shop.new_entries()
        self.keys("Tab", "Tab", "Return")
        self.assertTrue(self.shop.wait_for_request(HOME), "the shop's page was not asked for")
        self.assertTrue(self.wait_notice(False), "NoticeWindow stayed open")

    def test_the_badge_has_the_focus_again_once_notice_window_closes(self):
        self.x.press_key(self.notice, "Escape")
        self.assertTrue(self.wait_notice(False))
        self.x.run("xdotool", "windowactivate", "--sync", str(self.main), check=False)
        # From the browser: the six tiles, then the badge, which opens NoticeWindow.
        self.keys(*["Tab"] * 7, "Return")
        self.assertTrue(self.wait_notice(True), "Enter on the badge opened no NoticeWindow")
        self.x.press_key(self.x.find_window(NOTICE_TITLE, pid=self.program.pid), "Escape")
        self.assertTrue(self.wait_notice(False))
        time.sleep(1)
        self.keys("Return")
        self.assertTrue(self.wait_notice(True), "the badge lost the focus to NoticeWindow")


class ScreenReaderPresses(unittest.TestCase):
    """The tiles and the browser as a screen reader finds and uses them."""

    TILES = ["九块九包邮购", "品牌折扣", "9.9元专区", "19.9专区", "精品折扣", "商家报名"]

    @classmethod
    def setUpClass(cls):
        cls.x = for_the_class(cls, XSession())
        cls.bus = for_the_class(cls, AccessibilityBus(cls.x.env))
        cls.shop = for_the_class(cls, Shop(script={"/": BLANK, JINGPIN: {"hold": HOLD}}))
        cls.program = Program(cls.x, env=cls.bus.program_env)
        cls.addClassCleanup(cls.program.kill)
        assert cls.x.find_window(MAIN_TITLE, pid=cls.program.pid), "MainWindow never appeared"
        assert cls.shop.wait_for_request(HOME, timeout=30)

    @staticmethod
    def outside_the_page(tree):
        """The window's own nodes: the shop's page has links of its own."""
        page = find(tree, name="商城页面")
        inside = {id(node) for top in page for node in nodes(top)} - {id(top) for top in page}
        return [node for node in nodes(tree) if id(node) not in inside]

    @staticmethod
    def browser_busy(tree):
        """The browser box, which holds the web view, is busy."""
        return any("busy" in node["states"] for node in nodes(tree)
                   if any(child["name"] == "商城页面" for child in node["children"]))

    def tree(self, ready=lambda tree: True):
        tree = self.bus.tree(self.program.pid, ready=lambda tree: find(tree, name="商城页面") and ready(tree))
        self.assertIsNotNone(tree, "the program is not on the accessibility bus")
        return tree

    def test_tiles_and_badge_are_buttons_that_click_and_the_badge_is_read_once(self):
        controls = self.outside_the_page(self.tree())
        for name in self.TILES + ["有新版本"]:
            with self.subTest(name):
                self.assertEqual([(node["role"], node["actions"], len(node["children"]))
                                  for node in controls if node["name"] == name],
                                 [("push button", ["click"], 0)])
        self.assertEqual([node["role"] for node in controls if node["name"] == "正在加载"], ["animation"])

    def test_click_on_a_tile_asks_for_its_page_and_the_browser_is_busy_meanwhile(self):
        busy = self.browser_busy
        self.assertTrue(self.bus.do_action(self.program.pid, "精品折扣", "click"))
        self.assertTrue(self.shop.wait_for_request(JINGPIN), "the click asked for no page")
        self.assertTrue(busy(self.tree(ready=busy)), "the browser is not busy while the page loads")
        self.assertFalse(busy(self.tree(ready=lambda tree: not busy(tree))), "still busy after the load")


if __name__ == "__main__":
    unittest.main()
