"""What must hold on a Windows whose ANSI code page is not 936: Wine in a
Western locale (code page 1252). The program's texts are code page 936 and
reach Windows converted: the skin library is bound from a folder with a
Chinese name by its full path, and the real program started from such a
folder finds its skin, writes pz.ini there and names its shortcut and its
windows right."""

import os
import shutil
import subprocess
import tempfile
import unittest

from tests.e2e.wine.product import MESSAGE_TITLE, NETWORK_MESSAGE, SHORTCUT, close_session, open_session
from tests.harness.display import close_to
from tests.harness.shop import Shop
from tests.harness.wine import BIN, LOADER, MAIN_CLASS, TITLE, WESTERN_LOCALE, wait_for, windows_path

LIBRARY = "SkinH_EL.dll"
DRIVER = "skin_binding_check_win.exe"
FIXTURE = "skin_fixture_without_entry.dll"
SKIN = "[dialog]\nbackground = #80a0f0\n"
DIALOG = (0x80, 0xa0, 0xf0)


def setUpModule():
    global session, home
    for name in (LIBRARY, DRIVER, FIXTURE, "tolvane.exe"):
        if not os.path.isfile(os.path.join(BIN, name)):
            raise AssertionError(f"no {name} in {BIN}")
    home, session = open_session("tolvane-wine-western-", locale=WESTERN_LOCALE)


def tearDownModule():
    close_session(home, session)


def folder_with(name, *files):
    folder = os.path.join(home.path, name)
    os.makedirs(folder, exist_ok=True)
    for source, target in files:
        shutil.copy(source, os.path.join(folder, target))
    return folder


class SkinBindingInAWesternLocale(unittest.TestCase):
    """The program's binding, driven by skin_binding_check_win.exe from a
    folder of its own, so that only the full path or the standard search
    (here through the current directory) can find the library."""

    def bind(self, first_path, cwd):
        with tempfile.TemporaryFile() as output:
            subprocess.run([LOADER, os.path.join(self.driver, DRIVER), windows_path(first_path), LIBRARY,
                            "SkinH_AttachEx", windows_path(self.skin)],
                           cwd=cwd, env=session.env, stdin=subprocess.DEVNULL, stdout=output,
                           stderr=subprocess.DEVNULL, timeout=60)
            output.seek(0)
            text = output.read().decode("utf-8")
        return dict(line.split(" ", 1) for line in text.splitlines() if " " in line)

    def test_full_path_then_standard_search(self):
        self.driver = folder_with("driver", (os.path.join(BIN, DRIVER), DRIVER))
        chinese = folder_with("程序目录", (os.path.join(BIN, LIBRARY), LIBRARY))
        self.skin = os.path.join(chinese, "皮肤.she")
        with open(self.skin, "w", encoding="utf-8") as f:
            f.write(SKIN)
        search = folder_with("search", (os.path.join(BIN, LIBRARY), LIBRARY))
        no_entry = folder_with("无入口", (os.path.join(BIN, FIXTURE), LIBRARY))
        empty = folder_with("empty")
        missing = os.path.join(home.path, "没有", LIBRARY)
        # name, first path, current directory, bound, loaded from
        cases = [
            ("a folder with a Chinese name", os.path.join(chinese, LIBRARY), empty, "1",
             os.path.join(chinese, LIBRARY)),
            ("not there: the standard search", missing, search, "1", os.path.join(search, LIBRARY)),
            ("found nowhere", missing, empty, "0", None),
            ("there without the entry point: no search", os.path.join(no_entry, LIBRARY), search, "0", None),
        ]
        for name, first_path, cwd, bound, loaded in cases:
            with self.subTest(name):
                seen = self.bind(first_path, cwd)
                self.assertEqual(seen.get("bound"), bound, seen)
                self.assertEqual(seen.get("attach"), "1" if bound == "1" else None, seen)
                self.assertEqual(seen["loaded"].lower(), windows_path(loaded).lower() if loaded else "-")
                self.assertEqual(seen["unloaded"], "-", "the library stayed loaded")


class ProgramInAChineseFolder(unittest.TestCase):
    """The real program from a folder with a Chinese name; the shop answers
    "no", then "yes", so the start ends at the network message."""

    def test_skin_settings_shortcut_and_texts(self):
        folder = folder_with("程序-目录", *[(os.path.join(BIN, name), name) for name in ("tolvane.exe", LIBRARY)])
        with open(os.path.join(folder, "skin.she"), "w", encoding="utf-8") as f:
            f.write(SKIN)
        shop = Shop(script={"/1.txt": ["no", "yes"]})
        self.addCleanup(shop.close)
        program = session.start(os.path.join(folder, "tolvane.exe"))
        self.addCleanup(program.kill)

        def message_box():
            lines, _ = session.probe("windows", "--title", MESSAGE_TITLE, "--wait", 500)
            return lines if any(line["kind"] == "window" and line["visible"] for line in lines) else None

        lines = wait_for(message_box, timeout=60)
        self.assertIsNotNone(lines, "no network message")
        self.assertIn(NETWORK_MESSAGE, [line["text"] for line in lines if line["kind"] == "child"])
        box = next(line for line in lines if line["kind"] == "window")
        shot = session.x.screenshot()
        left, top = box["client_origin"]
        self.assertTrue(close_to(shot.pixel(left + 3, top + 3), DIALOG), "the skin from the folder is not on")
        main, _ = session.main_window()
        self.assertEqual(main["title"], TITLE)
        with open(os.path.join(folder, "pz.ini"), "rb") as f:
            self.assertEqual(f.read(), b"[kj]\r\nkj=1\r\n")
        desktop = os.path.join(home.path, "Desktop")
        self.assertTrue(os.path.exists(os.path.join(desktop, SHORTCUT)), os.listdir(desktop))
        session.probe("close", "--title", MESSAGE_TITLE)
        _, code = session.probe("esc", "--class", MAIN_CLASS)
        self.assertEqual(code, 0)
        self.assertEqual(program.wait(30), 0)


if __name__ == "__main__":
    unittest.main()
