"""The keyboard and screen readers under Wine: Tab walks MainWindow's tab
order and Enter or Space presses the focused tile, a tile reads as a push
button that a screen reader presses, and NoticeWindow reads as a dialog whose
buttons Tab reaches and Enter presses. The probe sends real key strokes
through the system's input and reads the controls' accessible objects from
its own process, as a screen reader does."""

import os
import tempfile
import time
import unittest

from tests.e2e.wine import product
from tests.e2e.wine.product import MESSAGE_TITLE, NOTICE, NOTICE_TITLE
from tests.harness.shop import Shop
from tests.harness.wine import BIN, MAIN_CLASS, TITLE, wait_for

ROLE_DIALOG, ROLE_PUSHBUTTON = 0x12, 0x2B
STATE_UNAVAILABLE, STATE_FOCUSED, STATE_BUSY, STATE_INVISIBLE, STATE_FOCUSABLE = 0x1, 0x4, 0x800, 0x8000, 0x100000
# MainWindow's controls by child id (the design's order from 100).
HOME, BRAND, NINE, BUSINESS, BROWSER, BADGE = 100, 101, 102, 105, 107, 109
# NoticeWindow's edit box and buttons.
NOTICE_BOX, UPDATE_BUTTON, IGNORE_BUTTON = 100, 101, 102


def keys(*names):
    return ("key",) + names


def read(control, press=False):
    return ("accessible", control, "--do-default") if press else ("accessible", control)


def look_at(control):
    return ("screen", control)


# Steps in turn on one MainWindow, idle after its start with the focus on the
# browser: what is done (key strokes; a control's accessible object read and,
# with press, its default action done; a control looked at on the screen),
# what then shows ("focus": the control holding the focus; "dotted": a focus
# rectangle inside the control's edge; else fields of the accessible object)
# and the page the shop is then asked for (None: none). The badge is hidden.
MAIN_STEPS = [
    ("no focus rectangle on a tile before", look_at(HOME), {"dotted": False}, None),
    ("tab reaches the first tile", keys("tab"), {"focus": HOME}, None),
    ("which shows the focus rectangle", look_at(HOME), {"dotted": True}, None),
    ("enter presses it, and the focus stays", keys("enter"), {"focus": HOME}, "/"),
    ("tab then space press the second", keys("tab", "space"), {"focus": BRAND}, "/?mod=brand"),
    ("shift+tab goes back round to the browser", keys("shift+tab", "shift+tab"), {"focus": BROWSER}, None),
    ("shift+tab passes over the hidden badge", keys("shift+tab"), {"focus": BUSINESS}, None),
    ("so does tab", keys("tab"), {"focus": BROWSER}, None),
    ("a tile is a push button", read(NINE),
     {"role": ROLE_PUSHBUTTON, "name": "9.9元专区", "state": STATE_FOCUSABLE, "default_action": "Press",
      "child_count": 0}, None),
    ("its default action presses it", read(NINE, press=True), {"done": True}, "/?mod=goods&ac=nine"),
    ("tab from the browser round to the first tile", keys("tab"), {"focus": HOME}, None),
    ("which reads as focused", read(HOME), {"state": STATE_FOCUSABLE | STATE_FOCUSED}, None),
    ("another program takes the keyboard", ("front", 1000), {"in_front": True}, None),
    ("back here, the tile has the focus again", keys(), {"focus": HOME}, None),
    ("the badge is read once: its words are no child", read(BADGE),
     {"role": ROLE_PUSHBUTTON, "name": "有新版本", "state": STATE_FOCUSABLE | STATE_INVISIBLE,
      "child_count": 0}, None),
    ("the browser is busy while its page loads", read(BROWSER), {"busy": True}, None),
]

# The same on NoticeWindow over MainWindow.
NOTICE_STEPS = [
    ("the window is a dialog", read(0), {"role": ROLE_DIALOG}, None),
    ("the edit box has the focus first", keys(), {"focus": NOTICE_BOX}, None),
    ("tab reaches the first button", keys("tab"), {"focus": UPDATE_BUTTON}, None),
    ("then the second", keys("tab"), {"focus": IGNORE_BUTTON}, None),
    ("shift+tab goes back", keys("shift+tab"), {"focus": UPDATE_BUTTON}, None),
    # It closes once that page has loaded, which Wine's control, with no HTML
    # engine, never reports.
    ("enter presses the second: the shop's home page", keys("tab", "enter"), {"focus": IGNORE_BUTTON}, "/"),
]


def setUpModule():
    global session, home
    home, session = product.open_session("tolvane-wine-home-")


def tearDownModule():
    product.close_session(home, session)


class Steps:
    """Runs a table of steps against one window, found by the probe's query."""

    query = ()

    def do(self, action):
        if action[0] == "screen":
            return {"dotted": self.focus_rectangle_on(action[1])}
        lines, code = session.probe(*action[:1], *self.query, *action[1:])
        self.assertTrue(lines, (action, code))
        line = lines[0]
        if line["kind"] == "key":
            # The browser's own windows hold the focus inside its box.
            ids = line["focus_ids"]
            return {"focus": BROWSER if BROWSER in ids else (ids or [None])[0]}
        return dict(line, busy=bool(line.get("state", 0) & STATE_BUSY))

    def focus_rectangle_on(self, control):
        """Whether a dotted line runs along the control's top, a pixel or two
        inside its edge: every other pixel there unlike the picture below it."""
        time.sleep(0.5)
        window, children = session.main_window()
        left, top = window["client_origin"]
        x, y, width, _ = children[control]["rect"]
        shot = session.x.screenshot()
        row = [(left + x + dx, top + y + dy) for dx in range(4, width - 4) for dy in (1, 2)]
        unlike = [p for p in row if shot.pixel(*p) != shot.pixel(p[0], top + y + 5)]
        return len(unlike) >= (width - 8) // 3

    def run_steps(self, steps):
        asked = len(self.shop.requests())
        for name, action, wanted, page in steps:
            with self.subTest(name):
                shown = self.do(action)
                self.assertEqual({key: shown.get(key) for key in wanted}, wanted)
                if page:
                    self.assertTrue(wait_for(lambda: len(self.shop.requests()) > asked, timeout=20),
                                    "the shop was asked for nothing")
                time.sleep(0.5)
                self.assertEqual(self.shop.requests()[asked:], [page] if page else [])
                asked = len(self.shop.requests())


class MainWindowKeys(Steps, unittest.TestCase):
    """The real program: the shop answers "no" then "yes", the start ends at
    its message box, closed here, and nothing loads until a press."""

    query = ("--class", MAIN_CLASS)

    def test_tab_enter_space_and_a_screen_reader_press_the_tiles(self):
        product.fresh_desktop(session, home.path)
        self.shop = Shop(script={"/1.txt": [{"body": "no", "close": True}, {"body": "yes", "close": True}],
                                 "*": {"close": True}})
        self.addCleanup(self.shop.close)
        program = session.start(os.path.join(product.program_copy(session, home.path), "tolvane.exe"))
        self.addCleanup(product.end, session, program)
        self.assertTrue(wait_for(lambda: product.windows_titled(session, MESSAGE_TITLE, 500), timeout=60),
                        "no message box")
        session.probe("close", "--title", MESSAGE_TITLE)
        self.assertTrue(wait_for(lambda: not product.windows_titled(session, MESSAGE_TITLE), timeout=15))
        self.assertIsNotNone(wait_for(session.main_window_shown, timeout=30), "MainWindow never appeared")
        time.sleep(0.5)
        self.assertEqual(self.shop.requests(), ["/1.txt", "/1.txt"])
        self.run_steps(MAIN_STEPS)


class NoticeWindowKeys(Steps, unittest.TestCase):
    """NoticeWindow opened modally over MainWindow by its test driver."""

    query = ("--title", NOTICE_TITLE)

    def open_notice(self):
        driver = os.path.join(BIN, "show_notice_window.exe")
        self.assertTrue(os.path.exists(driver), "no show_notice_window.exe in this build")
        self.shop = Shop(script={"/": {"hold": 30}, "*": {"hold": 30}})
        self.addCleanup(self.shop.close)
        notice = os.path.join(tempfile.mkdtemp(prefix="notice-", dir=home.path), "notice.txt")
        with open(notice, "wb") as f:
            f.write(NOTICE)
        program = session.start(driver, ["Z:" + notice.replace("/", "\\")])
        self.addCleanup(product.end, session, program)
        self.assertTrue(wait_for(lambda: product.windows_titled(session, NOTICE_TITLE, 500), timeout=60),
                        "NoticeWindow never appeared")

    def test_tab_reaches_the_buttons_and_enter_presses_one_in_a_dialog(self):
        self.open_notice()
        time.sleep(0.5)
        self.run_steps(NOTICE_STEPS)

    def test_a_tile_under_it_reads_unavailable_and_a_screen_reader_cannot_press_it(self):
        self.open_notice()

        def tile(press=False):
            # By its title: NoticeWindow's class is MainWindow's.
            lines, _ = session.probe(*read(NINE, press)[:1], "--title", TITLE, *read(NINE, press)[1:])
            self.assertTrue(lines, "the tile has no accessible object")
            return lines[0]

        # NoticeWindow is shown, then MainWindow disabled.
        self.assertTrue(wait_for(lambda: tile()["state"] & STATE_UNAVAILABLE), tile())
        self.assertFalse(tile(press=True)["done"], "the press was taken")
        session.probe("esc", "--title", NOTICE_TITLE)
        self.assertTrue(wait_for(lambda: not tile()["state"] & STATE_UNAVAILABLE, timeout=15),
                        "the tile stayed unavailable once NoticeWindow had gone")
        self.assertNotIn("/?mod=goods&ac=nine", self.shop.requests(), "a press went through NoticeWindow")
        self.assertTrue(tile(press=True)["done"])
        self.assertTrue(self.shop.wait_for_request("/?mod=goods&ac=nine", timeout=20), self.shop.requests())


if __name__ == "__main__":
    unittest.main()
