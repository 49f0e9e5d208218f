"""The demo shop's five pages a tile shows, each with the colour that tells
it on the screen, and the two ways a page is asked for: a tile of MainWindow
pressed, or surf told to go to its address, as surf's own address bar does
(the `_SURF_GO` property of its window)."""

import ctypes
import json
import os
import time

from bench.ports import REPO
from bench.start_watch import Mark
from tests.harness.xlib import pixel_counts

# The tiles that show a shop page, in the order a long session presses them,
# with each page's address on the shop (src/remote/hosts.cpp). The sixth,
# the merchant tile, opens the official site in the desktop's browser.
TILE_PAGES = [
    ("品牌折扣", "brand", "/?mod=brand"),
    ("9.9元专区", "nine", "/?mod=goods&ac=nine"),
    ("19.9专区", "nineteen", "/?mod=goods&ac=nineteen"),
    ("精品折扣", "jingpin", "/?mod=goods&ac=jingpin"),
    ("九块九包邮购", "home", "/"),
]
# A card's picture is a block of its item's colour, about 180 x 92 pixels
# around a lighter disc and a glyph: far more than this fills it.
PAGE_PIXELS = 3000
CATALOGUE = os.path.join(REPO, "demo", "shop", "catalog.json")


def _colour(text):
    return tuple(int(text[i:i + 2], 16) for i in (1, 3, 5))


def page_marks(catalogue=CATALOGUE):
    """{page: Mark}: the colour of a card that its page shows above the fold
    and no other tile's page does. A section's page shows all its items, the
    home page the first four of each section: the fifth item of a section is
    on its own page alone (second row, first column, clear of the loading
    indicator in the middle of the view), and the first item of the first
    section shows on the home page and on that section's page only."""
    with open(catalogue, encoding="utf-8") as f:
        sections = json.load(f)["sections"]
    marks = {key: Mark(key, [_colour(section["items"][4]["color"])], PAGE_PIXELS)
             for key, section in ((s["key"], s) for s in sections)}
    marks["home"] = Mark("home", [_colour(sections[0]["items"][0]["color"])], PAGE_PIXELS)
    return marks


def wait_for_page(screen, window, mark, timeout, poll=0.005):
    """The time.monotonic() at which the mark first shows inside window, or
    None if it did not within the timeout."""
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        now = time.monotonic()
        if mark.reached(pixel_counts(screen.grab(window), mark.colours)):
            return now
        time.sleep(poll)
    return None


_x11 = ctypes.CDLL("libX11.so.6")
_x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
_x11.XInternAtom.restype = ctypes.c_ulong
_x11.XChangeProperty.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_int,
                                 ctypes.c_int, ctypes.c_char_p, ctypes.c_int]
_x11.XGetWindowProperty.argtypes = [
    ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_long, ctypes.c_long, ctypes.c_int,
    ctypes.c_ulong, ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_int),
    ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_void_p)]
_x11.XFree.argtypes = [ctypes.c_void_p]
_x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
PROP_MODE_REPLACE = 0


def _cardinals(screen, window, name):
    atom = _x11.XInternAtom(screen.display, name, 0)
    kind, unit = ctypes.c_ulong(), ctypes.c_int()
    count, rest, data = ctypes.c_ulong(), ctypes.c_ulong(), ctypes.c_void_p()
    if _x11.XGetWindowProperty(screen.display, window, atom, 0, 4096, 0, 0, ctypes.byref(kind),
                               ctypes.byref(unit), ctypes.byref(count), ctypes.byref(rest),
                               ctypes.byref(data)) != 0 or not data.value:
        return []
    try:
        return list(ctypes.cast(data, ctypes.POINTER(ctypes.c_ulong))[:count.value]) if unit.value == 32 else []
    finally:
        _x11.XFree(data)


def client_windows(screen, pid):
    """The X ids of the top-level windows the window manager manages for pid."""
    return [window for window in _cardinals(screen, screen.root, b"_NET_CLIENT_LIST")
            if pid in _cardinals(screen, window, b"_NET_WM_PID")]


def surf_go(screen, pid, url):
    """Tells surf to load url, as its address bar does (`xprop -set
    _SURF_GO`); returns the time.monotonic() it was sent at, or None when
    surf has no window."""
    windows = client_windows(screen, pid)
    if not windows:
        return None
    value = url.encode()
    sent = time.monotonic()
    _x11.XChangeProperty(screen.display, windows[0], _x11.XInternAtom(screen.display, b"_SURF_GO", 0),
                         _x11.XInternAtom(screen.display, b"UTF8_STRING", 0), 8, PROP_MODE_REPLACE,
                         value, len(value))
    _x11.XSync(screen.display, 0)
    return sent
