"""The product users download, the 32-bit tolvane.exe, under wine32: in the VM
of tests/vm (software emulation, five to ten times slower) or natively on a
machine whose kernel runs 32-bit code. The same module runs the x86_64 build
of the same sources under wine64 (TOLVANE_WINE_BIN, TOLVANE_WINE_LOADER and
TOLVANE_WINEARCH choose, as for tests/e2e/wine).

A lean table, not the x86_64 suites again: each row reaches code whose 32-bit
form can differ - the window, subclass and hook procedures Windows calls back,
the browser host's COM site and the shell link's COM methods, the skin
library's stdcall entries found by GetProcAddress under their bare names,
WinINet's status callback and the wait that takes the windows' messages
meanwhile, and the structures handed across. Each Wine
program start costs seconds under emulation, so the whole module has one Wine
session and few starts, and every wait is a bounded poll."""

import contextlib
import os
import subprocess
import tempfile
import time
import unittest

from tests.e2e.fetch.raw_server import RawServer
from tests.e2e.fetch.test_hostile_answers import CASES, MARGIN_SECONDS, shortened
from tests.e2e.wine.product import (BLANK, MESSAGE_TITLE, NETWORK_MESSAGE, NOTICE, NOTICE_B64, NOTICE_TITLE,
                                    SHOP_TILES, SHORTCUT, SKIN_LIBRARY, close_session, end, fresh_desktop,
                                    main_window_shown, most_common, open_session, program_copy, screen_box,
                                    settings_of, shortcut_target)
from tests.harness.display import close_to
from tests.harness.shop import Shop
from tests.harness.wine import MAIN_CLASS, TITLE, wait_for

# Bounds for what emulation slows down most: a window's first appearance
# (the program's start in Wine), a request, a program's end.
WINDOW_SECONDS = 120
REQUEST_SECONDS = 60
END_SECONDS = 60
# How long one probe run waits inside Wine for a window to exist: fewer runs.
PROBE_WAIT_MS = 2000
# The desktop calls a window hung that has taken no message for 5 s.
HUNG_AFTER_SECONDS = 5

# A skin whose colours nothing else paints, on the parts the skin covers.
VIVID_SKIN = "[button]\nface = #c01020\n[edit]\nbackground = #f0f080\n[dialog]\nbackground = #80a0f0\n"
FACE, EDIT, DIALOG = (0xc0, 0x10, 0x20), (0xf0, 0xf0, 0x80), (0x80, 0xa0, 0xf0)
SCROLL_BAR = 18  # at least as wide as Wine's vertical scroll bar
INDICATOR = 108  # MainWindow's loading indicator, shown while a page loads
IGNORE = "不更新，忽略"  # NoticeWindow's 按钮2
FATAL_STOP = "运行时出错!\r\n\r\n错误信息：无法找到指定DLL库文件"

# The windows a status word other than "yes" brings over MainWindow: the
# shop's /1.txt answers, the window's title, the start's requests, and the
# text the window shows.
OVER_MAIN_WINDOW = [
    ("no: NoticeWindow with the notice", ["no", "no"], NOTICE_TITLE, ["/1.txt", "/1.txt", "/new.txt"],
     NOTICE.decode("gbk")),
    ("another word: the network message", ["maybe", "maybe"], MESSAGE_TITLE, ["/1.txt", "/1.txt"],
     NETWORK_MESSAGE),
]

# Rows of the hostile answers' table for tolvane-fetch.exe; whether only the
# exchange's bound can end them (a trickle that never stalls, redirects that
# Wine follows for ever), so that an early end is a fault too; and a bound of
# their own (None: the table's).
FETCHES = [
    ("real_bound_ends_a_trickling_body", True, None),
    ("redirect_to_itself_forever", True, None),
    # Under emulation 64 MB take about as long as the table's 15 s: a bound of
    # its own, well past that, leaves this one to the cut.
    ("endless_flood_past_the_longest_body", False, 60),
]
PROXIES = ("http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "all_proxy", "ALL_PROXY")


def setUpModule():
    global session, home
    home, session = open_session("tolvane-wine32-home-")


def tearDownModule():
    close_session(home, session)


def shown_window(title):
    """The visible window of exactly this title and its children, or None."""
    lines, _ = session.probe("windows", "--title", title, "--wait", PROBE_WAIT_MS)
    windows = [line for line in lines
               if line["kind"] == "window" and line["visible"] and line["title"] == title]
    children = [line for line in lines if line["kind"] == "child"]
    return (windows[0], children) if windows else None


def mapped_files(program):
    """The files mapped into a program's process, as Linux sees it: Wine maps
    each module from its file."""
    files = set()
    try:
        with open(f"/proc/{program.pid}/maps", encoding="utf-8", errors="replace") as f:
            for line in f:
                fields = line.split(None, 5)
                if len(fields) == 6:
                    files.add(os.path.realpath(fields[5].strip()))
    except OSError:
        pass
    return files


def centre(window, control):
    left, top = window["client_origin"]
    x, y, width, height = control["rect"]
    return left + x + width // 2, top + y + height // 2


class TheProductsStarts(unittest.TestCase):
    """The real program from a copy of its folder, started against the shop."""

    @contextlib.contextmanager
    def started(self, answers, skin=True, library=True):
        """The shop, the program's folder and the program, both ended on the way out."""
        # Every answer closes its connection: Wine's WinINet keeps at most two
        # connections to a server, and a kept-alive one stays taken.
        shop = Shop(script={"/1.txt": [{"body": answer, "close": True} for answer in answers],
                            "/": dict(BLANK, close=True),
                            "/new.txt": {"body_b64": NOTICE_B64, "close": True}, "*": {"close": True}})
        try:
            folder = program_copy(session, home.path, skin, library)
            program = session.start(os.path.join(folder, "tolvane.exe"))
            try:
                yield shop, folder, program
            finally:
                # One that has ended took its windows with it.
                if program.process.poll() is None:
                    end(session, program, END_SECONDS)
        finally:
            shop.close()

    def test_yes_the_home_page_then_a_tile_then_esc_ends_with_zero(self):
        desktop = fresh_desktop(session, home.path)
        with self.started(["yes"]) as (shop, folder, program):
            found = wait_for(lambda: main_window_shown(session, PROBE_WAIT_MS), timeout=WINDOW_SECONDS,
                             step=0.5)
            self.assertIsNotNone(found, "MainWindow never appeared")
            window, _ = found
            self.assertEqual((window["class"], window["title"]), (MAIN_CLASS, TITLE))
            # Loaded from the program's folder, and bound by the entry's bare name
            # (a 32-bit stdcall function has it only where the library exports
            # it so), or the start would have stopped before the window.
            library = os.path.realpath(os.path.join(folder, SKIN_LIBRARY))
            self.assertIn(library, mapped_files(program),
                          "the skin library is not loaded from the program's folder")
            shortcut = os.path.join(desktop, SHORTCUT)
            self.assertTrue(wait_for(lambda: os.path.exists(shortcut), timeout=REQUEST_SECONDS),
                            os.listdir(desktop))
            # Made through the shell link's COM methods: their path is the program's.
            self.assertEqual(shortcut_target(shortcut).lower(),
                             ("z:" + folder.replace("/", "\\") + "\\tolvane.exe").lower())
            self.assertEqual(wait_for(lambda: settings_of(folder), timeout=REQUEST_SECONDS),
                             {"kj": {"kj": "1"}})
            self.assertTrue(shop.wait_for_request("/", timeout=REQUEST_SECONDS), shop.requests())

            # Wine's browser control never finishes the home page: the press nests
            # its page wait inside the start's and sends its own request.
            tile, point, path = SHOP_TILES[1]
            left, top = window["client_origin"]
            session.probe("click", left + point[0], top + point[1])
            self.assertTrue(shop.wait_for_request(path, timeout=REQUEST_SECONDS), (tile, shop.requests()))
            self.assertEqual(shop.requests(), ["/1.txt", "/", path])

            # Esc ends both waits and the program: the skin detached and the
            # library freed on the way out, with no fault to turn the code.
            _, code = session.probe("esc", "--class", MAIN_CLASS)
            self.assertEqual(code, 0, "no MainWindow to take Esc")
            self.assertEqual(program.wait(END_SECONDS), 0)

    def test_another_status_word_brings_a_skinned_window_over_main_window(self):
        for name, answers, title, requests, text in OVER_MAIN_WINDOW:
            with self.subTest(name):
                with self.started(answers, skin=VIVID_SKIN) as (shop, folder, program):
                    found = wait_for(lambda: shown_window(title), timeout=WINDOW_SECONDS, step=0.5)
                    self.assertIsNotNone(found, f"no window {title}")
                    window, children = found
                    main = shown_window(TITLE)
                    self.assertIsNotNone(main, "no MainWindow under it")
                    self.assertFalse(main[0]["enabled"], "MainWindow takes input under it")
                    self.assertIn(text, [child["text"] for child in children], shop.requests())
                    self.assertEqual(shop.requests(), requests)

                    # The skin was attached before these windows were made: its hook
                    # subclassed them as they came, and its procedures paint them.
                    buttons = [child for child in children
                               if child["class"] == "Button" and child["own_visible"]]
                    self.assertTrue(buttons, "no button")
                    edits = [child for child in children if child["class"] == "Edit"]
                    places = [(f"button {button['text']}", screen_box(window, button), FACE)
                              for button in buttons]
                    if edits:
                        places.append(("edit box", screen_box(window, edits[0], right=SCROLL_BAR), EDIT))
                    else:
                        left, top = window["client_origin"]
                        places.append(("background", (left + 2, top + 2, left + 8, top + 8), DIALOG))

                    seen = {}

                    def painted():
                        shot = session.x.screenshot()
                        seen.update((place, most_common(shot, box)) for place, box, _ in places)
                        return all(close_to(seen[place], colour) for place, _, colour in places)

                    self.assertTrue(wait_for(painted, timeout=WINDOW_SECONDS, step=1),
                                    f"the skin's colours are not on {title}: {seen}")
                    if title == NOTICE_TITLE:
                        self.ignore_the_update(shop, window, children)

    def ignore_the_update(self, shop, window, children):
        """按钮2 sends the browser home, and NoticeWindow closes once the page has
        loaded. Wine's browser control, with no HTML engine, never leaves
        READYSTATE_LOADING: what shows is the request, the loading indicator
        and the notice left open over a disabled MainWindow."""
        button = next(child for child in children if child["text"] == IGNORE)
        session.probe("click", *centre(window, button))
        self.assertTrue(shop.wait_for_request("/", timeout=REQUEST_SECONDS), shop.requests())
        self.assertEqual(shop.requests(), ["/1.txt", "/1.txt", "/new.txt", "/"])

        # The request may come before the indicator is up.
        def waiting():
            main = shown_window(TITLE)
            return main if main and any(child["id"] == INDICATOR and child["own_visible"]
                                        for child in main[1]) else None

        main = wait_for(waiting, timeout=REQUEST_SECONDS, step=0.5)
        self.assertIsNotNone(main, "no page wait in MainWindow after 按钮2")
        self.assertFalse(main[0]["enabled"], "MainWindow enabled while the page loads")
        self.assertIsNotNone(shown_window(NOTICE_TITLE), "NoticeWindow closed before its page loaded")

    def test_closed_while_the_status_answer_is_held_back_it_ends_with_zero_at_once(self):
        # The start waits for WinINet taking MainWindow's messages: the
        # desktop's test for a hung window is answered past its 5 s, and the
        # close box gives the exchange up, so nothing more is asked.
        shop = Shop(script={"/1.txt": {"body": "yes", "hold": WINDOW_SECONDS, "close": True}})
        self.addCleanup(shop.close)
        program = session.start(os.path.join(program_copy(session, home.path), "tolvane.exe"))
        self.addCleanup(lambda: program.process.poll() is None and end(session, program, END_SECONDS))
        self.assertTrue(shop.wait_for_request("/1.txt", timeout=WINDOW_SECONDS), shop.requests())
        asked = time.monotonic()
        time.sleep(HUNG_AFTER_SECONDS + 1)
        lines, _ = session.probe("hung-test", "--class", MAIN_CLASS, 5000)
        self.assertEqual([line["answered"] for line in lines], [True], lines)
        before = shop.requests()
        _, code = session.probe("close", "--class", MAIN_CLASS)
        self.assertEqual(code, 0, "no MainWindow to close")
        self.assertEqual(program.wait(END_SECONDS), 0)
        self.assertLess(time.monotonic() - asked, WINDOW_SECONDS, "the program waited for the answer")
        time.sleep(1)
        # A slow start may have come to the second request (the exchange's
        # bound is 20 s) by the time it was closed.
        self.assertEqual(shop.requests(), before)
        self.assertEqual(set(before), {"/1.txt"})

    def test_without_its_skin_library_the_fatal_stop_ends_with_minus_one(self):
        # A dialog is found as soon as it exists; its caption may come a moment later.
        def error_box():
            lines, _ = session.probe("windows", "--class", "#32770", "--wait", PROBE_WAIT_MS)
            return lines if any(line["kind"] == "window" and line["title"] for line in lines) else None

        with self.started(["yes"], library=False) as (shop, _, program):
            lines = wait_for(error_box, timeout=WINDOW_SECONDS, step=0.5)
            self.assertIsNotNone(lines, "no message box")
            box = next(line for line in lines if line["kind"] == "window" and line["title"])
            self.assertEqual(box["title"], "错误")
            texts = [line["text"] for line in lines if line["kind"] == "child"]
            self.assertTrue(any(text.startswith(FATAL_STOP) for text in texts), texts)
            self.assertIsNone(main_window_shown(session, 0), "MainWindow is on the screen")
            self.assertEqual(shop.requests(), [], "the start went on past the skin")
            session.probe("close", "--class", "#32770")
            # -1 as Windows gives it, 0xFFFFFFFF, of which a Linux parent sees the low byte.
            self.assertEqual(program.wait(END_SECONDS), 255)


class TheFetchUnderTheSameWine(unittest.TestCase):
    """tolvane-fetch.exe of the same build, in the session's prefix and
    server, against answers no honest server gives."""

    def test_hostile_answers_end_within_their_bound(self):
        cases = {case.name: case for case in CASES}
        env = {name: value for name, value in session.env.items() if name not in PROXIES}
        for name, only_the_bound_ends_it, seconds in FETCHES:
            case = cases[name]
            args, bound = (shortened(seconds), seconds) if seconds else (case.args, case.bound)
            with self.subTest(name):
                server = RawServer(case.steps)
                with tempfile.TemporaryFile() as output, tempfile.TemporaryFile() as errors:
                    started = time.monotonic()
                    process = subprocess.Popen(
                        [session.loader, os.path.join(session.bin, "tolvane-fetch.exe"), *args,
                         server.base + "/1.txt"],
                        env=env, stdin=subprocess.DEVNULL, stdout=output, stderr=errors)
                    try:
                        wait_for(lambda: server.heads() or process.poll() is not None,
                                 timeout=WINDOW_SECONDS, step=0.05)
                        asked = time.monotonic() if server.heads() else None
                        code = process.wait(bound + WINDOW_SECONDS)
                    finally:
                        if process.poll() is None:
                            process.kill()
                            process.wait(10)
                        server.close()
                    ended = time.monotonic()
                    output.seek(0)
                    errors.seek(0)
                    text, said = output.read(), errors.read()
                self.assertTrue(asked, "the request never reached the server")
                self.assertEqual(code, 0, said[-2000:])
                wanted = case.output["wine"] if isinstance(case.output, dict) else case.output
                self.assertEqual((len(text), text[:64]), (len(wanted), wanted[:64]))
                # The bound counts from the exchange's start; Wine's end may take
                # what its start took, which emulation stretches.
                self.assertLess(ended - asked, bound + MARGIN_SECONDS + (asked - started),
                                "the fetch must end within its bound")
                if only_the_bound_ends_it:
                    self.assertGreater(ended - asked, bound - 1, "the fetch ended before its bound")


if __name__ == "__main__":
    unittest.main()
