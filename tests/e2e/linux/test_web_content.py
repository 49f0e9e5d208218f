"""What a page from the network can reach: WebKit's web process runs under
bubblewrap (on a system where bubblewrap can make its namespaces), an answer
the browser cannot show is not saved anywhere, and a page opens no window or
dialog of its own."""

import os
import re
import subprocess
import tempfile
import time
import unittest

from tests.harness.display import XSession
from tests.harness.processes import table as process_table
from tests.harness.program import Program
from tests.harness.shop import Shop

# The page's top left in MainWindow's client area: the group box, the browser
# in it, and the browser's raised border.
PAGE_ORIGIN = (193 + 4 + 3, 2 + 7 + 3)

# Tells the shop what it is about to try, then tries it: a window the page
# brings up may hold the page, so the report goes first.
TRYING_PAGE = """<!doctype html>
<html><head><style>
body { margin: 0 }
.try { position: absolute; top: 10px; width: 160px; height: 120px }
</style></head><body>
<input type="file" id="file" class="try" style="left: 10px">
<input type="color" id="colour" class="try" style="left: 190px">
<button id="fullscreen" class="try" style="left: 370px">full screen</button>
<button id="window" class="try" style="left: 550px">new window</button>
<button id="print" class="try" style="top: 150px; left: 10px">print</button>
<script>
function report(what) { fetch("/tried?" + what).catch(function () {}); }
function later(action) { setTimeout(action, 300); }
for (const id of ["file", "colour"])
  document.getElementById(id).addEventListener("click", function () { report(id); });
document.getElementById("fullscreen").onclick = function () {
  report("fullscreen");
  const page = document.documentElement;
  const enter = page.requestFullscreen || page.webkitRequestFullscreen;
  if (enter) Promise.resolve(enter.call(page)).then(function () { report("fullscreen-entered"); },
                                                    function () {});
};
document.getElementById("window").onclick = function () {
  report("window");
  window.open("/other", "_blank", "width=300,height=200");
};
document.getElementById("print").onclick = function () { report("print"); later(window.print); };
window.addEventListener("load", function () { report("print-on-load"); later(window.print); });
</script></body></html>
"""

# What the page tries, and where in the page the user's click for it goes
# (None: the page tries it on its own, as it loads).
ATTEMPTS = [
    ("print-on-load", None),
    ("file", (30, 70)),
    ("colour", (270, 70)),
    ("fullscreen", (450, 70)),
    ("window", (630, 70)),
    ("print", (90, 210)),
]


def bubblewrap_works():
    try:
        return subprocess.run(["bwrap", "--ro-bind", "/", "/", "--unshare-all", "true"],
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode == 0
    except FileNotFoundError:
        return False


def ancestors(table, pid):
    names = []
    while pid in table and pid > 1:
        pid, name = table[pid]
        if pid in table:
            names.append(table[pid][1])
    return names


def managed_windows(x):
    """The top-level windows the window manager has on the screen."""
    listing = x.run("xprop", "-root", "_NET_CLIENT_LIST")
    return set(re.findall(r"0x[0-9a-f]+", listing))


class WebContent(unittest.TestCase):
    def test_the_web_process_of_the_shop_page_runs_under_bubblewrap(self):
        if not bubblewrap_works():
            self.skipTest("bubblewrap cannot make its namespaces here: WebKit runs without it")
        x = XSession()
        self.addCleanup(x.close)
        shop = Shop(status="yes")
        self.addCleanup(shop.close)
        program = Program(x)
        self.addCleanup(program.kill)
        self.assertTrue(shop.wait_for_request("/", timeout=30), shop.requests())

        def web_processes():
            table = process_table()
            return table, [pid for pid, (_, name) in table.items()
                           if name.startswith("WebKitWebProces") and program.pid in self.lineage(table, pid)]

        deadline = time.time() + 15
        while True:
            table, pids = web_processes()
            if pids or time.time() > deadline:
                break
            time.sleep(0.2)
        self.assertTrue(pids, "no web process of the program's own")
        for pid in pids:
            self.assertIn("bwrap", ancestors(table, pid), f"web process {pid} runs outside the sandbox")

    def test_an_answer_the_browser_cannot_show_is_not_saved(self):
        x = XSession()
        self.addCleanup(x.close)
        shop = Shop(script={"/1.txt": "yes", "/": {
            "body": "MZ not a page", "type": "application/octet-stream",
            "headers": {"Content-Disposition": 'attachment; filename="setup.exe"'}}})
        self.addCleanup(shop.close)
        home = tempfile.mkdtemp(prefix="tolvane-home-")
        os.mkdir(os.path.join(home, "Downloads"))
        program = Program(x, home=home)
        self.addCleanup(program.kill)
        self.assertTrue(shop.wait_for_request("/", timeout=30), shop.requests())
        time.sleep(3)
        saved = [os.path.join(root, name) for root, _, names in os.walk(home) for name in names
                 if name.startswith("setup") or "Downloads" in root]
        self.assertEqual(saved, [])

    def test_a_page_opens_no_window_or_dialog_of_its_own(self):
        x = XSession()
        self.addCleanup(x.close)
        shop = Shop(script={"/1.txt": "yes", "/": {"body": TRYING_PAGE, "type": "text/html"}})
        self.addCleanup(shop.close)
        program = Program(x)
        self.addCleanup(program.kill)
        main = x.find_window("Tolvane V1.0.1.0", pid=program.pid)
        self.assertIsNotNone(main)
        geometry = x.client_geometry(main)
        page = (geometry[0] + PAGE_ORIGIN[0], geometry[1] + PAGE_ORIGIN[1])
        windows = {hex(main)}  # the page's own load may already have brought one up
        for what, point in ATTEMPTS:
            with self.subTest(what):
                if point:
                    x.click(page[0] + point[0], page[1] + point[1])
                self.assertTrue(shop.wait_for_request(f"/tried?{what}", timeout=20),
                                f"the page never tried it: {shop.requests()}")
                # Whatever the page brought up would be on the screen by now.
                deadline = time.time() + 3
                while time.time() < deadline and managed_windows(x) == windows:
                    time.sleep(0.2)
                self.assertEqual(managed_windows(x), windows, "a new window came up")
                self.assertEqual(x.client_geometry(main), geometry)
                self.assertNotIn("_NET_WM_STATE_FULLSCREEN", x.run("xprop", "-id", str(main), "_NET_WM_STATE"))
        self.assertNotIn("/tried?fullscreen-entered", shop.requests())
        self.assertIsNone(program.process.poll(), "the program ended")

    @staticmethod
    def lineage(table, pid):
        pids = []
        while pid in table and pid > 1:
            pid = table[pid][0]
            pids.append(pid)
        return pids


if __name__ == "__main__":
    unittest.main()
