"""The Windows skin library under Wine: a test program (skin_check_win.exe)
makes windows before and after attaching a skin, then shows a message box;
the screen shows what the skin covers. Then: a refused skin file, and the
library detached and freed, or only freed, while its windows live on."""

import os
import shutil
import subprocess
import tempfile
import time
import unittest

from tests.harness.display import close_to, point_in
from tests.harness.processes import output_until
from tests.harness.wine import BIN, LOADER, WineSession, windows_path

CHECK = os.path.join(BIN, "skin_check_win.exe")
DLL = os.path.join(BIN, "SkinH_EL.dll")

VIVID_SKIN = """\
[window]
background = #203040
[button]
face = #c01020
text = #10f020
border = #0000ff
hover = #20c0a0
pressed = #602080
[edit]
background = #f0f080
[dialog]
background = #80a0f0
[font]
face = DejaVu Serif
size = 20
"""
WINDOW, FACE, BORDER = (0x20, 0x30, 0x40), (0xc0, 0x10, 0x20), (0, 0, 0xff)
HOVER, PRESSED, EDIT, DIALOG = (0x20, 0xc0, 0xa0), (0x60, 0x20, 0x80), (0xf0, 0xf0, 0x80), (0x80, 0xa0, 0xf0)
OWN_BACKGROUND = (250, 250, 250)  # what the window that paints itself paints
SKIN_FONT = ("DejaVu_Serif", "-20")


class CheckRun:
    def __init__(self, session, skin, *options, timeout=90):
        self.process = subprocess.Popen([LOADER, CHECK, windows_path(DLL), windows_path(skin), *options],
                                        env=session.env, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                        stderr=subprocess.DEVNULL)
        self.values, self.rects, self.fonts = {}, {}, {}
        ready, buffered = output_until(self.process, b"ready", timeout)
        if not ready:
            self.kill()
            raise AssertionError(f"skin_check_win did not get ready: {buffered!r}")
        for line in buffered.decode().splitlines():
            kind, *fields = line.split()
            if kind == "rect":
                self.rects[fields[0]] = tuple(int(n) for n in fields[1:])
            elif kind == "font":
                self.fonts[fields[0]] = tuple(fields[1:])
            elif kind in ("attach", "detach", "unloaded", "sent_while_freeing"):
                self.values[kind] = fields[0]

    def kill(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait(10)
        self.process.stdout.close()

    def point(self, name, dx, dy):
        return point_in(self.rects[name], dx, dy)


class SkinUnderWine(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        for path in (CHECK, DLL):
            if not os.path.isfile(path):
                raise unittest.SkipTest(f"{path} is not built: build the targets SkinH_EL and skin_check_win "
                                        "of the Windows build that the Wine tests use")
        cls.session = WineSession()
        cls.directory = tempfile.mkdtemp(prefix="tolvane-skin-wine-")
        cls.vivid = os.path.join(cls.directory, "vivid.she")
        with open(cls.vivid, "w") as f:
            f.write(VIVID_SKIN)

    @classmethod
    def tearDownClass(cls):
        cls.session.close()
        shutil.rmtree(cls.directory, ignore_errors=True)

    def start(self, skin, *options):
        run = CheckRun(self.session, skin, *options)
        self.addCleanup(self.session.kill_server)
        self.addCleanup(run.kill)
        time.sleep(0.5)  # the last paint after the report
        return run

    def check_pixels(self, run, shot, expectations):
        for name, dx, dy, colour, what in expectations:
            with self.subTest(what):
                seen = shot.pixel(*run.point(name, dx, dy))
                self.assertTrue(close_to(seen, colour), f"{what}: {seen} instead of {colour}")

    def pointer_over(self, run, name, press=False):
        x, y = run.point(name, 30, 30)
        self.session.x.run("xdotool", "mousemove", "--sync", str(x), str(y))
        time.sleep(0.5)
        if press:
            self.session.x.run("xdotool", "mousedown", "1")
            time.sleep(0.5)
        shot = self.session.x.screenshot()
        if press:
            self.session.x.run("xdotool", "mouseup", "1")
        self.session.x.run("xdotool", "mousemove", "0", "0")
        time.sleep(0.3)
        return shot

    def test_windows_made_before_and_after_attaching_and_the_message_box(self):
        run = self.start(self.vivid)
        self.assertEqual(run.values["attach"], "1")
        shot = self.session.x.screenshot()
        expectations = []
        for window in ("before", "after"):
            expectations += [
                (window, 5, 5, WINDOW, f"{window}: window background"),
                (f"{window}.label", 5, 5, WINDOW, f"{window}: static text on the window background"),
                (f"{window}.button", 8, 8, FACE, f"{window}: button face"),
                (f"{window}.button", 0, 30, BORDER, f"{window}: button border"),
                (f"{window}.read_only", 5, 5, EDIT, f"{window}: read-only edit box"),
                (f"{window}.edit", 5, 5, EDIT, f"{window}: edit box"),
            ]
        expectations += [
            ("own", 5, 5, OWN_BACKGROUND, "a window that paints itself keeps its background"),
            ("own.button", 8, 8, FACE, "its button has the skin all the same"),
            ("box", 3, 3, DIALOG, "message box background"),
        ]
        self.check_pixels(run, shot, expectations)
        with self.subTest("static text on a window that paints itself"):
            self.assertFalse(close_to(shot.pixel(*run.point("own.label", 5, 5)), WINDOW))
        for name in ("before.button", "before.edit", "after.button", "after.edit", "own.button"):
            with self.subTest(f"font of {name}"):
                self.assertEqual(run.fonts[name], SKIN_FONT)

        for window in ("before", "after"):
            with self.subTest(f"{window}: hover"):
                hovered = self.pointer_over(run, f"{window}.button")
                self.assertTrue(close_to(hovered.pixel(*run.point(f"{window}.button", 8, 8)), HOVER))
        with self.subTest("pressed"):
            pressed = self.pointer_over(run, "after.button", press=True)
            self.assertTrue(close_to(pressed.pixel(*run.point("after.button", 8, 8)), PRESSED))

    def test_a_path_in_code_page_936(self):
        directory = os.path.join(self.directory, "皮肤")
        os.makedirs(directory, exist_ok=True)
        skin = os.path.join(directory, "皮肤.she")
        shutil.copy(self.vivid, skin)
        run = self.start(skin)
        self.assertEqual(run.values["attach"], "1")
        self.assertEqual(run.fonts["after.button"], SKIN_FONT)

    def test_a_refused_file_changes_nothing(self):
        garbage = os.path.join(self.directory, "garbage.she")
        with open(garbage, "wb") as f:
            f.write(bytes(range(256)) * 8)
        for name, path in [("missing", os.path.join(self.directory, "none.she")), ("garbage", garbage),
                           ("bad value", self._write("bad.she", VIVID_SKIN.replace("#c01020", "#c0102")))]:
            with self.subTest(name):
                run = self.start(path)
                self.assertEqual(run.values["attach"], "0")
                shot = self.session.x.screenshot()
                for control in ("before.button", "after.button", "before", "after.edit", "box"):
                    seen = shot.pixel(*run.point(control, 8, 8))
                    self.assertFalse(any(close_to(seen, c) for c in (WINDOW, FACE, EDIT, DIALOG)), control)
                self.assertNotEqual(run.fonts["after.button"], SKIN_FONT)
                run.kill()
                self.session.kill_server()

    def test_detached_then_freed_while_its_windows_live_on(self):
        run = self.start(self.vivid, "--unload")
        # The windows are given back in SkinH_Detach; freeing the library then
        # sends nothing to them (no window work in the DLL's entry point).
        self.assertEqual(run.values, {"attach": "1", "detach": "1", "sent_while_freeing": "0",
                                      "unloaded": "1"})
        for name in ("before.button", "after.button", "before.edit"):
            self.assertNotEqual(run.fonts[name], SKIN_FONT, f"{name} keeps the skin's font")
        # Every window gets its own procedure back: painting and the pointer
        # over a button must not reach into the freed library.
        shot = self.pointer_over(run, "after.button", press=True)
        self.assertIsNone(run.process.poll(), "the program ended")
        for name in ("before", "before.button", "after.button", "after.edit"):
            self.assertFalse(any(close_to(shot.pixel(*run.point(name, 8, 8)), c) for c in (WINDOW, FACE, EDIT)),
                             f"{name} still has the skin")

    def test_detaching_gives_back_windows_no_enumeration_finds(self):
        # The button and edit box of "moved" were skinned, then moved under a
        # window of another thread: enumerating the skinned thread's windows
        # no longer finds them, and the library gives them back all the same.
        run = self.start(self.vivid, "--unload", "--moved")
        self.assertEqual(run.values, {"attach": "1", "detach": "1", "sent_while_freeing": "0",
                                      "unloaded": "1"})
        for name in ("moved.button", "moved.edit"):
            with self.subTest(name):
                self.assertEqual(run.fonts[f"{name}.skinned"], SKIN_FONT, f"{name} was not skinned")
                self.assertNotEqual(run.fonts[name], SKIN_FONT, f"{name} keeps the skin's font")
        # Painted and pressed after the library is gone: nothing reaches into it.
        shot = self.pointer_over(run, "moved.button", press=True)
        self.assertIsNone(run.process.poll(), "the program ended")
        seen = shot.pixel(*run.point("moved.button", 8, 8))
        self.assertFalse(any(close_to(seen, c) for c in (FACE, HOVER, PRESSED)),
                         f"moved.button still has the skin: {seen}")

    def test_freed_without_detaching_stays_loaded_and_skinned(self):
        # A host that knows only SkinH_AttachEx: the library keeps itself
        # loaded, so its windows never call into freed code.
        run = self.start(self.vivid, "--free")
        self.assertEqual(run.values, {"attach": "1", "sent_while_freeing": "0", "unloaded": "0"})
        self.assertEqual(run.fonts["after.button"], SKIN_FONT)
        shot = self.pointer_over(run, "after.button", press=True)
        self.assertIsNone(run.process.poll(), "the program ended")
        self.assertTrue(close_to(shot.pixel(*run.point("before.button", 8, 8)), FACE))

    def _write(self, name, content):
        path = os.path.join(self.directory, name)
        with open(path, "w") as f:
            f.write(content)
        return path


if __name__ == "__main__":
    unittest.main()
