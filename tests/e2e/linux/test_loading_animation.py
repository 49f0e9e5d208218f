"""The loading indicator on X: it plays on screens of either common depth, in
its box and nowhere else, from a thread of its own when it can (named
"animation"), and from the main loop when that thread cannot get a
connection to the X server of its own.

The server is filled only once the browser's web process is up: it opens a
connection of its own, and a web process that cannot start takes the whole
program down with it (WebKit's sandbox launcher stops its parent when its
child dies at once). The indicator is then shown into a server with no
connection left, whatever else the program or the desktop had opened by
then."""

import contextlib
import ctypes
import ctypes.util
import os
import subprocess
import tempfile
import time
import unittest

from tests.harness.display import XSession, close_to
from tests.harness.processes import name, thread_names, tree
from tests.harness.program import BUILD
from tests.harness.xlib import Screen

# The indicator's box in MainWindow's client area: left, top, right, bottom
# (exclusive), and the browser's white page right around it.
BOX = (523, 166, 623, 266)
WHITE = (255, 255, 255)

CASES = [
    # name, depth of the screen, no connection left when the indicator first shows, played by its own thread
    ("24-bit screen", 24, False, True),
    ("16-bit screen", 16, False, True),
    ("no connection left for the player", 24, True, False),
]

_x11 = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
_x11.XOpenDisplay.restype = ctypes.c_void_p
_x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
_x11.XCloseDisplay.argtypes = [ctypes.c_void_p]


class EveryConnection:
    """Connections to the server, taken until it refuses one."""

    def __init__(self, display_name):
        self.taken = []
        while len(self.taken) < 4096:
            connection = _x11.XOpenDisplay(display_name.encode())
            if not connection:
                break
            self.taken.append(connection)

    def release(self):
        while self.taken:
            _x11.XCloseDisplay(self.taken.pop())


def wait_until(condition, deadline):
    while not condition():
        if time.time() > deadline:
            return False
        time.sleep(0.1)
    return True


def web_process_up(trace):
    """The program's trace says its browser's web process has answered."""
    try:
        with open(trace) as f:
            return "web process up" in f.read()
    except FileNotFoundError:
        return False


def box_and_ring(shot, left, top):
    """The box's pixels, and those of a ring two pixels wide around it."""
    x0, y0, x1, y1 = BOX
    box = tuple(shot.pixel(left + x, top + y) for x in range(x0, x1, 3) for y in range(y0, y1, 3))
    ring = tuple(shot.pixel(left + x, top + y)
                 for x in range(x0 - 2, x1 + 2) for y in range(y0 - 2, y1 + 2)
                 if not (x0 <= x < x1 and y0 <= y < y1))
    return box, ring


def shows_the_indicator(pixels):
    """Blue-grey dots on white."""
    return WHITE in pixels and any(b > r + 25 for r, g, b in pixels)


def indicator_drawn(screen, left, top):
    """Read through a connection of the test's own (a 24-bit screen)."""
    x0, y0, x1, y1 = BOX
    data = screen.grab((left + x0, top + y0, x1 - x0, y1 - y0))
    return shows_the_indicator({(data[i + 2], data[i + 1], data[i]) for i in range(0, len(data), 4)})


class LoadingAnimationOnX(unittest.TestCase):
    def test_the_indicator_plays_in_its_box(self):
        for name, depth, no_connection_left, own_thread in CASES:
            with self.subTest(name), contextlib.ExitStack() as stack:
                self.check_playing(stack, depth, no_connection_left, own_thread)

    def check_playing(self, stack, depth, no_connection_left, own_thread):
        x = XSession(depth=depth)
        stack.callback(x.close)
        # Opened before the server fills up: it finds the window and reads the
        # screen meanwhile.
        screen = Screen(x.display)
        stack.callback(screen.close)
        folder = stack.enter_context(tempfile.TemporaryDirectory(prefix="tolvane-indicator-"))
        trace = os.path.join(folder, "trace.txt")
        shown = "indicator-when-told" if no_connection_left else "indicator"
        driver = subprocess.Popen([os.path.join(BUILD, "show_main_window"), shown],
                                  env=dict(x.env, TOLVANE_START_TRACE=trace), stdin=subprocess.PIPE,
                                  stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        stack.callback(driver.wait)
        stack.callback(driver.kill)
        stack.callback(driver.stdin.close)

        deadline = time.time() + 30
        self.assertTrue(wait_until(lambda: screen.mapped_windows(driver.pid), deadline),
                        "MainWindow never appeared")
        left, top = screen.mapped_windows(driver.pid)[0][:2]
        if no_connection_left:
            self.assertTrue(wait_until(lambda: web_process_up(trace), deadline),
                            "the web process never came up")
            taken = EveryConnection(x.display)
            stack.callback(taken.release)
            driver.stdin.write(b"show\n")
            driver.stdin.flush()
            self.assertTrue(wait_until(lambda: indicator_drawn(screen, left, top), deadline),
                            "the indicator was not drawn with no connection left")
            self.assertIsNone(driver.poll(), "the program ended")
            # Once drawn, the box has asked for its player: the server may
            # take other clients again.
            taken.release()
            deadline = time.time() + 30
        self.assertTrue(
            wait_until(lambda: shows_the_indicator(box_and_ring(x.screenshot(), left, top)[0]),
                       deadline), "the indicator never showed")
        # The browser's web view comes after the window's first paint and
        # repaints the page around the box when it does: the samples begin
        # once its web process runs.
        wait_until(lambda: "WebKitWebProces" in [name(p) for p in tree(driver.pid)], deadline)
        time.sleep(1)

        # Pictures change every 70 ms; a busy machine may delay a few of them.
        seen = []
        for _ in range(12):
            seen.append(box_and_ring(x.screenshot(), left, top))
            time.sleep(0.1)
        boxes = {box for box, _ in seen}
        self.assertTrue(all(shows_the_indicator(box) for box in boxes), "no indicator in its box")
        self.assertGreater(len(boxes), 1, "the indicator stands still")
        # The page around the box stays white in every sample. Its white may
        # change by a step of a 16-bit screen, when the web view takes the
        # place of the empty page beneath it; a picture drawn out of the box
        # is no white at all.
        self.assertTrue(all(close_to(pixel, WHITE) for _, ring in seen for pixel in ring),
                        "drawn over the page around the box")
        self.assertEqual("animation" in thread_names(driver.pid), own_thread,
                         thread_names(driver.pid))


if __name__ == "__main__":
    unittest.main()
