"""The pointer the X server shows, by the name its cursor was loaded under
(XFixes): GTK loads the theme's "pointer" for the hand and "default" for the
arrow; a window that sets none shows the root's "left_ptr"."""

import ctypes
import subprocess
import time

HAND = {"pointer", "hand2"}
ARROW = {"default", "left_ptr"}


class _CursorImage(ctypes.Structure):
    _fields_ = [("x", ctypes.c_short), ("y", ctypes.c_short), ("width", ctypes.c_ushort),
                ("height", ctypes.c_ushort), ("xhot", ctypes.c_ushort), ("yhot", ctypes.c_ushort),
                ("cursor_serial", ctypes.c_ulong), ("pixels", ctypes.c_void_p),
                ("atom", ctypes.c_ulong), ("name", ctypes.c_char_p)]


def _libraries():
    x11 = ctypes.CDLL("libX11.so.6")
    xfixes = ctypes.CDLL("libXfixes.so.3")
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
    x11.XFree.argtypes = [ctypes.c_void_p]
    xfixes.XFixesGetCursorImage.restype = ctypes.POINTER(_CursorImage)
    xfixes.XFixesGetCursorImage.argtypes = [ctypes.c_void_p]
    return x11, xfixes


def pointer_name(display):
    """The name of the cursor shown now, or its shape where it has no name."""
    x11, xfixes = _libraries()
    connection = x11.XOpenDisplay(display.encode())
    if not connection:
        raise RuntimeError(f"cannot open display {display}")
    try:
        image = xfixes.XFixesGetCursorImage(connection)
        if not image:
            return None
        contents = image.contents
        name = (contents.name or b"").decode()
        shape = (contents.width, contents.height, contents.xhot, contents.yhot)
        x11.XFree(image)
        return name or repr(shape)
    finally:
        x11.XCloseDisplay(connection)


def pointer_at(session, x, y, settle=0.3):
    """Moves the mouse to a point of the screen and reads the pointer there."""
    subprocess.run(["xdotool", "mousemove", "--sync", str(x), str(y)], env=session.env, check=True,
                   timeout=30)
    time.sleep(settle)  # the toolkit sets the pointer when the motion reaches it
    return pointer_name(session.display)
