"""A Wayland desktop: Weston nested in Xvfb through its
x11 backend. The program under test talks Wayland only. The test reads the
screen and drives the mouse and the keys through the X display Weston draws
on, and asks Weston's debug protocol which windows it shows, where, and which
is in front.

Weston's x11 backend takes the pointer's place from X only when the pointer
enters its window; every motion after that moves its own pointer by the
difference to the last place it saw. Had it missed an entry or a motion, its
pointer would stay off by that much for the rest of the session, and a press
would land beside the point aimed at, often outside the program's windows,
where the program hears nothing of it. So the X screen has a strip below
Weston's window, and each click leaves the window into that strip and comes
back in at its point: Weston takes the place from that entry, whatever it
saw before, as it does when a real mouse comes in from outside."""

import os
import re
import subprocess
import tempfile
import time
from collections import namedtuple

from .display import SCREEN, XSession
from .processes import end

# No panel, so the whole output is desktop; a background colour that no check
# looks for; no on-screen keyboard; no screen lock during a long run.
CONFIG = """\
[core]
idle-time=0

[shell]
panel-position=none
background-color=0xff204060
locking=false

[input-method]
path=
"""

# A toplevel as Weston shows it: its title, its process, the box of its whole
# surface (the client-side shadow included) and of its opaque part.
Window = namedtuple("Window", "title pid surface opaque")

_VIEW = re.compile(r"View \d+ \(role xdg_toplevel, PID (\d+),.* top-level window '(.*)' of ")
_BOX = r"\((-?[\d.]+), (-?[\d.]+)\) -> \((-?[\d.]+), (-?[\d.]+)\)"


def _box(match):
    return tuple(int(float(value)) for value in match.groups())


# The strip of the X screen below Weston's window, where the pointer goes to
# leave it.
_OUTSIDE = 8


class WestonSession:
    def __init__(self):
        self.x = XSession(window_manager=False, size=(SCREEN[0], SCREEN[1] + _OUTSIDE))
        self.dir = tempfile.mkdtemp(prefix="tolvane-weston-")
        self.runtime = os.path.join(self.dir, "runtime")
        os.mkdir(self.runtime, 0o700)
        config = os.path.join(self.dir, "weston.ini")
        with open(config, "w") as f:
            f.write(CONFIG)
        self.log_path = os.path.join(self.dir, "weston.log")
        socket = "wayland-tolvane"
        self.weston_env = dict(self.x.env, XDG_RUNTIME_DIR=self.runtime)
        with open(self.log_path, "w") as log:
            # Pixman: Xvfb has no GPU. --debug opens the scene graph to the test.
            self.weston = subprocess.Popen(
                ["weston", "--backend=x11-backend.so", f"--width={SCREEN[0]}", f"--height={SCREEN[1]}",
                 "--use-pixman", f"--socket={socket}", f"--config={config}", "--debug"],
                env=self.weston_env, stdout=log, stderr=subprocess.STDOUT)
        # What a program started on this desktop gets: Wayland and nothing of X.
        self.env = {key: value for key, value in os.environ.items()
                    if key not in ("DISPLAY", "XAUTHORITY")}
        # GDK_BACKEND: no quiet fall-back to X, were there one.
        self.env.update(WAYLAND_DISPLAY=socket, XDG_RUNTIME_DIR=self.runtime, GDK_BACKEND="wayland")
        deadline = time.time() + 30
        while "background for output" not in self._scene_graph():
            if time.time() > deadline or self.weston.poll() is not None:
                self.close()
                raise RuntimeError("Weston did not start: " + self.log())
            time.sleep(0.2)
        # Keys go to the window the X pointer is over; Weston's covers the screen.
        self.x.run("xdotool", "mousemove", str(SCREEN[0] // 2), str(SCREEN[1] // 2))

    def close(self):
        end(self.weston)
        self.x.close()

    def log(self):
        with open(self.log_path, errors="replace") as f:
            return f.read()[-3000:]

    def _scene_graph(self):
        try:
            return subprocess.run(["weston-debug", "scene-graph"], env=self.env,
                                  capture_output=True, text=True, timeout=10).stdout
        except subprocess.TimeoutExpired:
            return ""

    def windows(self, pid=None):
        """The toplevel windows on the screen, the front one first."""
        found = []
        view = None
        for line in self._scene_graph().splitlines():
            started = _VIEW.search(line)
            if started:
                view = {"pid": int(started.group(1)), "title": started.group(2), "opaque": None}
                found.append(view)
            elif view is not None and line.strip().startswith("View "):
                view = None
            elif view is not None and (box := re.search(r"position: " + _BOX, line)):
                view["surface"] = _box(box)
            elif view is not None and (box := re.search(r"\[opaque: " + _BOX, line)):
                view["opaque"] = _box(box)
        return [Window(v["title"], v["pid"], v["surface"], v["opaque"]) for v in found
                if "surface" in v and (pid is None or v["pid"] == pid)]

    def find_window(self, title, pid=None, timeout=30):
        """The first window on the screen whose title contains title, or None."""
        deadline = time.time() + timeout
        while True:
            for window in self.windows(pid):
                if title in window.title:
                    return window
            if time.time() > deadline:
                return None
            time.sleep(0.2)

    def screenshot(self, path=None):
        # Weston draws the pointer into its output: it waits in the corner,
        # where a window has only its shadow, so it covers nothing a test reads.
        self.x.run("xdotool", "mousemove", "--sync", "0", "0")
        return self.x.screenshot(path)

    def click(self, x, y):
        """A press and release at (x, y), where Weston's pointer is put by the
        pointer's entry into its window at that point. The pointer stays
        there, over Weston's window, which then takes the keys."""
        self.x.run("xdotool", "mousemove", "--sync", str(x), str(SCREEN[1] + _OUTSIDE // 2),
                   "mousemove", "--sync", str(x), str(y), "click", "1")

    def press_key(self, key):
        """A key to the window that has the keyboard: the one last clicked."""
        self.x.run("xdotool", "key", "--clearmodifiers", key)

    def hold_key(self, key, seconds):
        """A key held down this long, to the window that has the keyboard."""
        self.x.run("xdotool", "keydown", key)
        time.sleep(seconds)
        self.x.run("xdotool", "keyup", key)

