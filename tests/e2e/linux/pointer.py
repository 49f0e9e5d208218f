"""The pointer the X server shows over a point, by the name its cursor was
loaded under: GTK loads the theme's "pointer" for the hand and "default" for
the arrow; a window that sets none shows the root's "left_ptr". A theme's
animated pointers (GTK's "progress") carry no name on the server: they are
known by their pictures, as the theme's files have them."""

import os
import struct
import subprocess
import time

from tests.harness.xlib import pointer_image

HAND = {"pointer", "hand2"}
ARROW = {"default", "left_ptr"}
PROGRESS = {"progress", "left_ptr_watch", "half-busy"}

ICONS = "/usr/share/icons"
# The animated pointers a picture is looked for among, by name.
ANIMATED = ("progress", "wait")
_IMAGE_CHUNK = 0xFFFD0002


def _theme_file(name, theme="default", seen=()):
    """The cursor file of a name in a theme or in those it inherits from."""
    path = os.path.join(ICONS, theme, "cursors", name)
    if os.path.exists(path):
        return path
    try:
        with open(os.path.join(ICONS, theme, "index.theme"), encoding="utf-8") as f:
            inherits = [line.split("=", 1)[1].strip() for line in f if line.startswith("Inherits=")]
    except OSError:
        return None
    for parent in ",".join(inherits).split(","):
        if parent and parent not in seen:
            found = _theme_file(name, parent.strip(), seen + (theme,))
            if found:
                return found
    return None


def _frames(path, width):
    """(width, height, x hot, y hot) and ARGB pixels of each picture of a
    cursor file (the Xcursor format) of the given width."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:4] != b"Xcur":
        return []
    header, _, count = struct.unpack_from("<III", data, 4)
    frames = []
    for index in range(count):
        kind, _, position = struct.unpack_from("<III", data, header + 12 * index)
        if kind != _IMAGE_CHUNK:
            continue
        size, _, _, _, w, h, xhot, yhot, _ = struct.unpack_from("<9I", data, position)
        if w != width:
            continue
        pixels = struct.unpack_from(f"<{w * h}I", data, position + size)
        frames.append(((w, h, xhot, yhot), pixels))
    return frames


def _name_by_picture(shape, pixels):
    for name in ANIMATED:
        path = _theme_file(name)
        if path and (shape, pixels) in _frames(path, shape[0]):
            return name
    return repr(shape)


def pointer_at(session, x, y, settle=0.3):
    """Moves the mouse to a point of the screen and reads the pointer there."""
    subprocess.run(["xdotool", "mousemove", "--sync", str(x), str(y)], env=session.env, check=True,
                   timeout=30)
    time.sleep(settle)  # the toolkit sets the pointer when the motion reaches it
    image = pointer_image(session.display)
    if image is None:
        return None
    name, shape, pixels = image
    return name or _name_by_picture(shape, pixels)
