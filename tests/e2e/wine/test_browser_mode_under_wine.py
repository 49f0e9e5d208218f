"""The browser control's mode: at its start the program records, for its own
executable name, the newest document mode (FEATURE_BROWSER_EMULATION = 11001)
and pages scaled to the screen's DPI (FEATURE_96DPI_PIXEL = 1) under the
user's FeatureControl keys, and leaves a value someone set before as it was.

Wine has no HTML engine in these prefixes, so no page renders in either mode:
only the values the program writes are checked."""

import os
import re
import shutil
import subprocess
import tempfile
import unittest

from tests.e2e.wine.product import BLANK, close_session, open_session, program_copy
from tests.harness.shop import Shop
from tests.harness.wine import wait_for

FEATURES = r"HKCU\Software\Microsoft\Internet Explorer\Main\FeatureControl"
EMULATION = "FEATURE_BROWSER_EMULATION"
DPI = "FEATURE_96DPI_PIXEL"


def setUpModule():
    global session, home
    home, session = open_session("tolvane-wine-browser-mode-")


def tearDownModule():
    close_session(home, session)


def reg(*args):
    """Runs Wine's reg.exe in the session's prefix: its exit code and output.
    The output goes through a file, as the Wine services it may start hold a
    pipe open."""
    with tempfile.TemporaryFile() as output:
        code = subprocess.run([session.loader, "reg", *args], env=session.env, stdin=subprocess.DEVNULL,
                              stdout=output, stderr=subprocess.DEVNULL, timeout=60).returncode
        output.seek(0)
        return code, output.read().decode("utf-8", "replace")


def dword(feature, name):
    """The DWORD value `name` of a feature's key, or None without one."""
    code, text = reg("query", f"{FEATURES}\\{feature}", "/v", name)
    found = re.search(r"^\s*" + re.escape(name) + r"\s+REG_DWORD\s+0x([0-9a-fA-F]+)", text, re.MULTILINE)
    return int(found.group(1), 16) if code == 0 and found else None


class BrowserModeUnderWine(unittest.TestCase):
    def test_values_for_the_executable_name(self):
        # case, the executable's file name, the values set before its start
        # and those there after it ({feature: value})
        written = {EMULATION: 11001, DPI: 1}
        cases = [
            ("first start", "tolvane.exe", {}, written),
            ("a renamed copy: values under the name it runs as", "shop-client.exe", {}, written),
            ("both set before", "preset.exe", {EMULATION: 7000, DPI: 0}, {EMULATION: 7000, DPI: 0}),
            ("one set before: the other is written", "emulation-only.exe", {EMULATION: 7000},
             {EMULATION: 7000, DPI: 1}),
        ]
        for name, executable, before, after in cases:
            with self.subTest(name):
                for feature, value in before.items():
                    self.assertEqual(reg("add", f"{FEATURES}\\{feature}", "/v", executable, "/t", "REG_DWORD",
                                         "/d", str(value), "/f")[0], 0)
                self.start_until_main_window(executable)
                self.assertEqual({feature: dword(feature, executable) for feature in after}, after)

    def start_until_main_window(self, executable):
        """Starts the program as `executable` and ends it once MainWindow is
        up: by then it is past the step that records the mode."""
        folder = program_copy(session, home.path)
        shutil.move(os.path.join(folder, "tolvane.exe"), os.path.join(folder, executable))
        shop = Shop(script={"/1.txt": ["yes"], "*": BLANK})
        program = session.start(os.path.join(folder, executable))
        try:
            self.assertTrue(wait_for(session.main_window_shown, timeout=90), "MainWindow never appeared")
        finally:
            program.kill()
            shop.close()
            wait_for(lambda: session.main_window()[0] is None, timeout=15)


if __name__ == "__main__":
    unittest.main()
