"""What the Wayland tests share: the desktop with its buses, the program on
it, and what must never show on the program's terminal."""

import re

from tests.e2e.wayland import window_parts
from tests.harness.accessibility import AccessibilityBus
from tests.harness.display import close_to
from tests.harness.program import Program
from tests.harness.weston import WestonSession

# The web process runs sandboxed, and GTK there reads its settings from the
# desktop portal; a desktop without xdg-desktop-portal, as this one, makes it
# say so. That is the desktop's lack, not the program's fault.
_PORTAL_MISSING = re.compile(r"\(WebKitWebProcess:\d+\): Gdk-WARNING \*\*: [\d:.]+: "
                             r"(Failed to read portal settings|Settings portal not found)")


def terminal_faults(output):
    """GTK's complaints, from any process of the program, and whatever the
    program's own process reports as critical."""
    return [line for line in output.splitlines()
            if (re.search(r"\b(Gdk|Gtk)-", line) and not _PORTAL_MISSING.search(line))
            or re.search(r"^\(tolvane:\d+\): [\w-]+-(CRITICAL|ERROR)", line)]


class Desktop:
    """Weston with a session bus and an accessibility bus, as a desktop has."""

    def __init__(self):
        self.weston = WestonSession()
        try:
            self.bus = AccessibilityBus(self.weston.env)
        except Exception:
            self.weston.close()
            raise

    def close(self):
        self.bus.close()
        self.weston.close()

    def start(self, **kwargs):
        env = dict(self.bus.program_env, **kwargs.pop("env", {}))
        return Program(self.weston, env=env, **kwargs)

    def window(self, program, title, timeout=30):
        """The window on the screen and its parts; (None, None) if it never shows."""
        window = self.weston.find_window(title, pid=program.pid, timeout=timeout)
        if window is None:
            return None, None
        parts = self.bus.tree(program.pid, boxes=True,
                              ready=lambda tree: window_parts.window(tree, window.title))
        return window, window_parts.window(parts, window.title) if parts else None

    def click(self, window, part, x=None, y=None):
        """Clicks a part at (x, y) from its corner, or at its centre."""
        if x is None:
            self.weston.click(*window_parts.centre(window, part))
        else:
            self.weston.click(*window_parts.on_screen(window, part, x, y))

    def pixel(self, shot, window, part, x, y):
        return shot.pixel(*window_parts.on_screen(window, part, x, y))


def client_edges_hold(test, shot, window, client, inside):
    """Each corner of the client area shows its colour from inside, and no
    pixel just beyond a corner shows any of the client's colours."""
    width, height = client["box"][2], client["box"][3]
    colours = set(inside.values())
    for (x, y), colour in inside.items():
        with test.subTest(corner=(x, y)):
            seen = shot.pixel(*window_parts.on_screen(window, client, x, y))
            test.assertTrue(close_to(seen, colour, 2), f"{seen} instead of {colour}")
    for x, y in [(-1, 0), (0, -1), (width, 0), (width - 1, -1), (-1, height - 1), (0, height),
                 (width, height - 1), (width - 1, height)]:
        with test.subTest(beyond=(x, y)):
            seen = shot.pixel(*window_parts.on_screen(window, client, x, y))
            test.assertFalse(any(close_to(seen, colour, 2) for colour in colours),
                             f"the client area goes on at {(x, y)}: {seen}")
