"""What the Windows program does under Wine, as the Linux end-to-end tests
check it on GTK: the tiles' requests and the merchant tile handed to the
default browser, NoticeWindow opened by its test driver over a disabled
MainWindow, its edit box's colours with and without a skin, and the start-up
sequence (status answers, the network message, pz.ini, the desktop shortcut,
a later start that writes nothing beside the program).

Wine runs with HOME set to a temporary directory for the whole module, so the
prefix's desktop folder (a link into HOME) and anything Wine's helpers write
stay out of the real home."""

import hashlib
import os
import stat
import subprocess
import tempfile
import time
import unittest

from tests.e2e.wine import glyphs, product
from tests.e2e.wine.product import (BLANK, MESSAGE_TITLE, NETWORK_MESSAGE, NOTICE, NOTICE_B64, NOTICE_TITLE,
                                    SHOP_TILES, SHORTCUT, TemporaryHome, most_common, screen_box, settings_of,
                                    shortcut_target)
from tests.harness.display import close_to
from tests.harness.shop import OFFICIAL_PORT, Shop
from tests.harness.wine import BIN, LOADER, MAIN_CLASS, WineSession, wait_for

ES_MULTILINE, ES_AUTOHSCROLL, ES_READONLY = 0x4, 0x80, 0x800
WS_HSCROLL, WS_VSCROLL, WS_EX_APPWINDOW = 0x00100000, 0x00200000, 0x00040000
WHITE, BLACK = (255, 255, 255), (0, 0, 0)
SCROLL_BAR = 18  # at least as wide as Wine's vertical scroll bar

BUSINESS_TILE = (96, 412)
BUSINESS_URL = f"http://127.0.0.1:{OFFICIAL_PORT}/?mod=business"

# The shop's /1.txt answers in turn, the requests the start makes, and the
# window it comes to over MainWindow (None: the home page only).
STARTS = [
    ("yes", ["yes"], ["/1.txt", "/"], None),
    ("no_no", ["no", "no"], ["/1.txt", "/1.txt", "/new.txt"], NOTICE_TITLE),
    ("other_then_no", ["maybe", "no"], ["/1.txt", "/1.txt", "/new.txt"], NOTICE_TITLE),
    ("no_then_yes", ["no", "yes"], ["/1.txt", "/1.txt"], MESSAGE_TITLE),
    # An error page is no answer, whatever it says.
    ("yes_in_a_404_page", [{"code": 404, "body": "yes"}], ["/1.txt", "/1.txt"], MESSAGE_TITLE),
]

RECORDER = """#!/bin/sh
# The default browser under Wine for these tests: records what it is given.
printf '%s\\n' "$@" >> '{log}'
"""


def setUpModule():
    global session, metrics, home, opened_log
    home = TemporaryHome("tolvane-wine-home-")
    try:
        session = WineSession()
        lines, _ = session.probe("metrics")
        metrics = lines[0]
        opened_log = os.path.join(home.path, "opened.txt")
        recorder = os.path.join(home.path, "record-browser.sh")
        with open(recorder, "w", encoding="utf-8") as f:
            f.write(RECORDER.format(log=opened_log))
        os.chmod(recorder, stat.S_IRWXU)
        # winebrowser, which ShellExecute's "open" of an http address runs,
        # tries the browsers of this list in turn.
        subprocess.run([LOADER, "reg", "add", r"HKCU\Software\Wine\WineBrowser", "/v", "Browsers",
                        "/t", "REG_SZ", "/d", recorder, "/f"], env=session.env, timeout=60,
                       stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    except BaseException:
        home.restore()
        raise


def tearDownModule():
    try:
        session.close()
    finally:
        home.restore()


# The shared helpers, bound to this module's session and home.
def program_copy(skin=True):
    return product.program_copy(session, home.path, skin)


def fresh_desktop():
    return product.fresh_desktop(session, home.path)


def windows_titled(title, wait_ms=0):
    return product.windows_titled(session, title, wait_ms)


def main_window_shown(wait_ms=500):
    return product.main_window_shown(session, wait_ms)


def main_window_record():
    return product.main_window_record(session)


def notice_parts(wait_ms=500):
    return product.notice_parts(session, wait_ms)


def end(program):
    product.end(session, program)


def folder_state(folder):
    """The folder's own times and each entry's bytes (by digest) and times
    (not when it was last read)."""
    def times(path):
        status = os.lstat(path)
        return status.st_mtime_ns, status.st_ctime_ns

    entries = {}
    for name in sorted(os.listdir(folder)):
        path = os.path.join(folder, name)
        with open(path, "rb") as f:
            entries[name] = (hashlib.sha256(f.read()).hexdigest()[:16], times(path))
    return times(folder), entries


class TilesUnderWine(unittest.TestCase):
    """The real program, each press made on a fresh start that is not loading
    anything: the shop answers "no" then "yes", and the start ends at its
    message box, closed here. Under Wine the browser control never leaves
    READYSTATE_LOADING, so the page a press asks for is never done."""

    @classmethod
    def setUpClass(cls):
        fresh_desktop()
        cls.folder = program_copy()

    def start_idle(self):
        # Every answer closes its connection: Wine's WinINet keeps at most two
        # connections to a server, and a kept-alive one stays taken until the
        # server drops it as idle.
        shop = Shop(script={"/1.txt": [{"body": "no", "close": True}, {"body": "yes", "close": True}],
                            "*": {"close": True}})
        self.addCleanup(shop.close)
        program = session.start(os.path.join(self.folder, "tolvane.exe"))
        self.addCleanup(end, program)
        self.assertTrue(wait_for(lambda: windows_titled(MESSAGE_TITLE, 500), timeout=60), "no message box")
        session.probe("close", "--title", MESSAGE_TITLE)
        self.assertTrue(wait_for(lambda: not windows_titled(MESSAGE_TITLE), timeout=15))
        found = wait_for(main_window_shown, timeout=30)
        self.assertIsNotNone(found, "MainWindow never appeared")
        time.sleep(0.5)
        self.assertEqual(shop.requests(), ["/1.txt", "/1.txt"])
        return shop, program, found[0]["client_origin"]

    def press(self, origin, point):
        session.probe("click", origin[0] + point[0], origin[1] + point[1])

    def test_each_shop_tile_asks_for_its_page_and_nothing_else(self):
        for tile, point, path in SHOP_TILES:
            with self.subTest(tile):
                shop, program, origin = self.start_idle()
                try:
                    self.press(origin, point)
                    wait_for(lambda: path in shop.requests()[2:], timeout=20, step=0.1)
                    time.sleep(0.5)
                    self.assertEqual(shop.requests()[2:], [path])
                    self.assertEqual(shop.requests(OFFICIAL_PORT), [])
                finally:
                    end(program)
                    shop.close()

    def test_the_business_tile_goes_to_the_default_browser_not_the_shop(self):
        shop, program, origin = self.start_idle()
        if os.path.exists(opened_log):
            os.remove(opened_log)
        self.press(origin, BUSINESS_TILE)

        def opened():
            if not os.path.exists(opened_log):
                return None
            with open(opened_log, encoding="utf-8") as f:
                return [line for line in f.read().splitlines() if line]

        urls = wait_for(opened, timeout=20)
        self.assertEqual(urls, [BUSINESS_URL])
        _, children = session.main_window()
        self.assertFalse(children[108]["own_visible"], "the indicator came up for the merchant tile")
        # Neither site is asked by the embedded browser.
        self.assertEqual(shop.requests(), ["/1.txt", "/1.txt"])
        self.assertEqual(shop.requests(OFFICIAL_PORT), [], "the official site was asked directly")

    def test_presses_during_a_load_nest_and_esc_ends_with_code_zero(self):
        # The start's own page: the shop answers "yes", and Wine's control
        # keeps loading it; a press nests another page wait inside.
        shop = Shop(script={"/1.txt": "yes", "/": dict(BLANK, close=True), "*": {"close": True}})
        self.addCleanup(shop.close)
        program = session.start(os.path.join(self.folder, "tolvane.exe"))
        self.addCleanup(end, program)
        found = wait_for(main_window_shown, timeout=60)
        self.assertIsNotNone(found, "MainWindow never appeared")
        self.assertTrue(shop.wait_for_request("/", timeout=30), shop.requests())
        # Each press during the load nests its own wait and sends its own
        # request; the indicator stays for as long as any of them waits.
        for tile, point, path in SHOP_TILES[1:3]:
            self.press(found[0]["client_origin"], point)
            self.assertTrue(shop.wait_for_request(path, timeout=15), (tile, shop.requests()))
            _, children = session.main_window()
            self.assertTrue(children[108]["own_visible"], f"no load going on after {tile}")
        self.assertEqual(shop.requests(), ["/1.txt", "/"] + [path for _, _, path in SHOP_TILES[1:3]])
        _, code = session.probe("esc", "--class", MAIN_CLASS)
        self.assertEqual(code, 0)
        self.assertEqual(program.wait(30), 0)
        self.assertIsNone(session.main_window()[0])


class NoticeWindowUnderWine(unittest.TestCase):
    """NoticeWindow opened modally over MainWindow by its test driver."""

    def setUp(self):
        driver = os.path.join(BIN, "show_notice_window.exe")
        if not os.path.exists(driver):
            self.fail("no show_notice_window.exe in this build")
        self.shop = Shop(script={"/": {"hold": 30}})
        self.addCleanup(self.shop.close)
        notice = os.path.join(tempfile.mkdtemp(prefix="notice-", dir=home.path), "notice.txt")
        with open(notice, "wb") as f:
            f.write(NOTICE)
        self.program = session.start(driver, ["Z:" + notice.replace("/", "\\")])
        self.addCleanup(end, self.program)
        found = wait_for(lambda: windows_titled(NOTICE_TITLE, 500), timeout=60)
        self.assertTrue(found, "NoticeWindow never appeared")
        self.notice = found[0]

    def test_title_size_and_place_with_main_window_disabled_until_esc(self):
        self.assertEqual(self.notice["title"], NOTICE_TITLE)
        left, top, width, height = self.notice["rect"]
        screen_width, screen_height = metrics["screen"]
        self.assertEqual((width, height), (380, 261))
        self.assertEqual((left, top), ((screen_width - 380) // 2, (screen_height - 261) // 2))
        main = main_window_record()
        self.assertIsNotNone(main, "no MainWindow under NoticeWindow")
        self.assertFalse(main["enabled"], "MainWindow takes input while NoticeWindow is open")

        _, code = session.probe("esc", "--title", NOTICE_TITLE)
        self.assertEqual(code, 0)
        self.assertTrue(wait_for(lambda: not windows_titled(NOTICE_TITLE), timeout=15),
                        "Esc left NoticeWindow open")
        main = main_window_record()
        self.assertIsNotNone(main, "MainWindow went with NoticeWindow")
        self.assertTrue(main["enabled"], "MainWindow stayed disabled")
        self.assertIsNone(self.program.process.poll(), "the driver ended with NoticeWindow")

        # The Esc still held goes on as repeats to MainWindow, which now has the
        # keyboard: they are not new presses.
        _, code = session.probe("esc", "--class", MAIN_CLASS, "--repeat")
        self.assertEqual(code, 0)
        time.sleep(1)
        self.assertIsNotNone(main_window_record(), "a held Esc closed MainWindow as well")

    def test_notice_edit_box_owner_and_chinese_drawn_as_letters(self):
        window, parts = notice_parts()
        edit = parts["edit"]
        self.assertEqual(edit["text"], NOTICE.decode("gbk"))
        mask = ES_MULTILINE | ES_READONLY | ES_AUTOHSCROLL | WS_VSCROLL | WS_HSCROLL
        self.assertEqual(edit["style"] & mask, ES_MULTILINE | ES_READONLY | WS_VSCROLL)
        # No taskbar button: owned by the program's invisible window, not MainWindow.
        self.assertEqual((window["owner_class"], window["owner_visible"],
                          window["exstyle"] & WS_EX_APPWINDOW), ("TolvaneOwner", False, 0))
        # The default GUI font, as a Chinese Windows draws it: the letters of
        # the notice's first line and of both captions, not boxes.
        shot = session.x.screenshot(os.path.join(BIN, "..", "wine-notice-window.png"))
        edit_box = screen_box(window, edit, right=SCROLL_BAR)
        cells = glyphs.wide_cells(shot, edit_box, most_common(shot, edit_box))[:3]  # 新版本
        self.assertTrue(len(cells) == 3 and glyphs.all_different(cells), "the first line is not drawn")
        for caption in ("去官网更新", "不更新，忽略"):
            with self.subTest(caption):
                box = screen_box(window, parts[caption])
                cells = glyphs.wide_cells(shot, box, most_common(shot, box))
                self.assertTrue(len(cells) >= 4 and glyphs.all_different(cells),
                                f"{caption} is not drawn: {len(cells)} cells")


class NoticeColoursUnderWine(unittest.TestCase):
    """NoticeWindow of the real program: black on white in its edit box, unless
    the skin gives the edit box colours of its own."""

    def test_edit_box_with_and_without_a_skin(self):
        # name, skin.she (False: none), background, text
        cases = [
            ("no skin file", False, WHITE, BLACK),
            ("a skin without edit colours", "[button]\nface = #c01020\n", WHITE, BLACK),
            ("a skin with its own", "[edit]\nbackground = #f0f080\ntext = #101080\n",
             (0xf0, 0xf0, 0x80), (0x10, 0x10, 0x80)),
        ]
        for name, skin, background, text in cases:
            with self.subTest(name):
                shop = Shop(script={"/1.txt": ["no", "no"], "/new.txt": {"body_b64": NOTICE_B64}})
                program = session.start(os.path.join(program_copy(skin), "tolvane.exe"))
                try:
                    found = wait_for(lambda: notice_parts()[0], timeout=60)
                    self.assertIsNotNone(found, "NoticeWindow never appeared")
                    time.sleep(1)
                    window, parts = notice_parts()
                    shot = session.x.screenshot()
                    box = screen_box(window, parts["edit"], right=SCROLL_BAR)
                    self.assertEqual(most_common(shot, box), background)
                    line = glyphs.first_line(shot, box, background)
                    self.assertIsNotNone(line, "no text in the edit box")
                    closest = min((shot.pixel(x, y) for x in range(box[0], box[2])
                                   for y in range(*line)),
                                  key=lambda p: sum(abs(a - b) for a, b in zip(p, text)))
                    self.assertTrue(close_to(closest, text, 24), f"text {closest} instead of {text}")
                finally:
                    end(program)
                    shop.close()


class StartupUnderWine(unittest.TestCase):
    """The whole start of the real program, from a fresh copy of its
    directory onto a fresh desktop."""

    def start(self, answers, folder=None):
        shop = Shop(script={"/1.txt": list(answers), "/": BLANK,
                            "/new.txt": {"body_b64": NOTICE_B64}})
        self.addCleanup(shop.close)
        folder = folder or program_copy()
        program = session.start(os.path.join(folder, "tolvane.exe"))
        self.addCleanup(end, program)
        return shop, folder, program

    def test_status_answers_decide_the_requests_and_the_window(self):
        for name, answers, requests, title in STARTS:
            with self.subTest(name):
                desktop = fresh_desktop()
                shop, folder, program = self.start(answers)
                main = wait_for(main_window_shown, timeout=60)
                self.assertIsNotNone(main, "MainWindow never appeared")
                if title:
                    found = wait_for(lambda: windows_titled(title, 500), timeout=30)
                    self.assertTrue(found, f"no window {title}")
                    self.assertEqual(found[0]["title"], title)
                else:
                    self.assertTrue(shop.wait_for_request("/", timeout=30), shop.requests())
                if title == MESSAGE_TITLE:
                    lines, _ = session.probe("windows", "--title", MESSAGE_TITLE)
                    shown = [line for line in lines if line["kind"] == "child" and line["own_visible"]]
                    texts = [line["text"] for line in shown if line["class"] == "Static" and line["text"]]
                    buttons = [line for line in shown if line["class"] == "Button"]
                    icons = [line for line in shown if line.get("icon")]
                    self.assertEqual((texts, len(buttons), len(icons)), ([NETWORK_MESSAGE], 1, 0))
                time.sleep(2)
                self.assertEqual(shop.requests(), requests)
                others = {MESSAGE_TITLE, NOTICE_TITLE} - {title}
                for other in others:
                    self.assertEqual(windows_titled(other), [], f"{other} shows too")
                _, children = session.main_window()
                self.assertEqual(children[109]["own_visible"], title == NOTICE_TITLE, "the badge")
                self.assertTrue(wait_for(lambda: settings_of(folder), timeout=10), "no pz.ini")
                self.assertEqual(settings_of(folder).get("kj", {}).get("kj"), "1", settings_of(folder))
                self.assertTrue(os.path.exists(os.path.join(desktop, SHORTCUT)), os.listdir(desktop))
                end(program)
                shop.close()

    def test_first_start_makes_the_shortcut_and_a_later_one_does_not(self):
        desktop = fresh_desktop()
        shortcut = os.path.join(desktop, SHORTCUT)
        shop, folder, program = self.start(["yes"])
        self.assertIsNotNone(wait_for(main_window_shown, timeout=60), "MainWindow never appeared")
        self.assertTrue(wait_for(lambda: os.path.exists(shortcut), timeout=15), os.listdir(desktop))
        # Wine's menu builder may add a .desktop file of its own beside it.
        self.assertEqual([name for name in os.listdir(desktop) if name.endswith(".lnk")], [SHORTCUT])
        target = shortcut_target(shortcut)
        self.assertEqual(target.lower(), ("z:" + folder.replace("/", "\\") + "\\tolvane.exe").lower())
        # The entry is written after the shortcut is made: it may come a moment later.
        self.assertEqual(wait_for(lambda: settings_of(folder), timeout=10), {"kj": {"kj": "1"}})
        self.assertTrue(shop.wait_for_request("/", timeout=30), shop.requests())
        end(program)
        shop.close()

        for name in os.listdir(desktop):
            os.remove(os.path.join(desktop, name))
        before = folder_state(folder)
        shop, _, program = self.start(["yes"], folder=folder)
        self.assertIsNotNone(wait_for(main_window_shown, timeout=60), "MainWindow never appeared")
        self.assertTrue(shop.wait_for_request("/", timeout=30), shop.requests())
        time.sleep(2)
        # Wine's menu builder may still be writing its own files from the first start.
        self.assertEqual([name for name in os.listdir(desktop) if name.endswith(".lnk")], [],
                         "a later start made the shortcut again")
        self.assertEqual(settings_of(folder), {"kj": {"kj": "1"}})
        end(program)
        # Not a byte and not a time stamp of the program's folder changed.
        self.assertEqual(folder_state(folder), before)


if __name__ == "__main__":
    unittest.main()
