"""The pointer the X server shows over a point, by the name its cursor was
loaded under: GTK loads the theme's "pointer" for the hand and "default" for
the arrow; a window that sets none shows the root's "left_ptr"."""

import subprocess
import time

from tests.harness.xlib import pointer_name

HAND = {"pointer", "hand2"}
ARROW = {"default", "left_ptr"}


def pointer_at(session, x, y, settle=0.3):
    """Moves the mouse to a point of the screen and reads the pointer there."""
    subprocess.run(["xdotool", "mousemove", "--sync", str(x), str(y)], env=session.env, check=True,
                   timeout=30)
    time.sleep(settle)  # the toolkit sets the pointer when the motion reaches it
    return pointer_name(session.display)
