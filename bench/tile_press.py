"""A tile of MainWindow found on the screen by its own colour and pressed
with the X server's test extension (XTest), as a user's pointer presses it:
the server sends the press to whatever window is under the pointer, the way
`xdotool click` in the end-to-end tests does, without a process started for
each press."""

import ctypes
import time

from tests.harness.xlib import pixel_counts

# Each tile's background (assets/make_assets.py), by the name it has in the
# design (its accessible name, which the user reads on it). The merchant tile
# (商家报名) opens the official site in the desktop's browser: never pressed.
TILE_COLOURS = {
    "九块九包邮购": (27, 161, 226),
    "品牌折扣": (240, 150, 9),
    "9.9元专区": (51, 153, 51),
    "19.9专区": (0, 171, 169),
    "精品折扣": (229, 20, 0),
}
# Fewer pixels than this of a tile's colour is not the tile (the smallest
# fills about 6,000 of its 8,000 pixels around its white lettering).
MIN_TILE_PIXELS = 2000
BUTTON_LEFT = 1

_xtst = None


def _test_extension():
    global _xtst
    if _xtst is None:
        _xtst = ctypes.CDLL("libXtst.so.6")
        _xtst.XTestFakeMotionEvent.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int, ctypes.c_int,
                                               ctypes.c_ulong]
        _xtst.XTestFakeButtonEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
        _x11 = ctypes.CDLL("libX11.so.6")
        _x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
        _xtst.sync = lambda display: _x11.XSync(display, 0)
    return _xtst


def find_tile(data, width, colour):
    """(x, y) of the middle of the tile painted in `colour` within a grab of
    `width` pixels a row (4 bytes a pixel, as the server gives them), or None
    when too few of its pixels are there. The middle is that of the box
    around the colour's pixels: a tile is a rectangle of its colour with
    white lettering, which belongs to the same tile."""
    if width <= 0 or pixel_counts(data, [colour])[0] < MIN_TILE_PIXELS:
        return None
    clean = bytearray(data)
    clean[3::4] = bytes(len(clean) // 4)
    wanted = bytes((colour[2], colour[1], colour[0], 0))
    row_bytes = width * 4
    rows = [y for y in range(len(clean) // row_bytes)
            if clean.find(wanted, y * row_bytes, (y + 1) * row_bytes) >= 0]
    columns = set()
    for y in (rows[0], rows[len(rows) // 2], rows[-1]):
        start = y * row_bytes
        found = clean.find(wanted, start, start + row_bytes)
        while found >= 0:
            if (found - start) % 4 == 0:
                columns.add((found - start) // 4)
            found = clean.find(wanted, found + 1, start + row_bytes)
    if not columns:
        return None
    return (min(columns) + max(columns)) // 2, (rows[0] + rows[-1]) // 2


def locate(screen, window, tile):
    """Screen (x, y) of a tile's middle inside window (left, top, width,
    height), or None when the tile is not painted there."""
    left, top, width, _ = window
    found = find_tile(screen.grab(window), width, TILE_COLOURS[tile])
    return None if found is None else (left + found[0], top + found[1])


def move_pointer(screen, x, y):
    xtst = _test_extension()
    xtst.XTestFakeMotionEvent(screen.display, -1, x, y, 0)
    xtst.sync(screen.display)


def press_and_release(screen):
    """A left button press and release where the pointer is; returns the
    steady-clock time (time.monotonic, the program's trace clock) the press
    was sent at."""
    xtst = _test_extension()
    pressed = time.monotonic()
    xtst.XTestFakeButtonEvent(screen.display, BUTTON_LEFT, 1, 0)
    xtst.XTestFakeButtonEvent(screen.display, BUTTON_LEFT, 0, 0)
    xtst.sync(screen.display)
    return pressed


def press_tile(screen, window, tile, settle=0.05):
    """Moves the pointer onto the tile, lets the hover settle, and presses
    it: the time of the press, or None when the tile is not on the screen."""
    point = locate(screen, window, tile)
    if point is None:
        return None
    move_pointer(screen, *point)
    time.sleep(settle)
    return press_and_release(screen)
