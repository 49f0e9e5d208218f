"""What an X display shows and what its clients answer, asked of the server
straight through Xlib (ctypes), nothing beyond the X libraries every X client
has, and cheaply enough to poll every few milliseconds while a program
starts: the top-level windows a process has mapped, the pixels of a
rectangle of the screen, whether a window's client still answers, the
window manager's request to close a window, and the pointer shown."""

import ctypes
import ctypes.util
import time

_x11 = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")

Window = ctypes.c_ulong
Atom = ctypes.c_ulong
ZPIXMAP = 2
IS_VIEWABLE = 2
ANY_PROPERTY_TYPE = 0
ALL_PLANES = ctypes.c_ulong(~0 & 0xFFFFFFFFFFFFFFFF)
CLIENT_MESSAGE = 33
SUBSTRUCTURE_NOTIFY_MASK = 1 << 19


class _ImageFuncs(ctypes.Structure):
    _fields_ = [("create_image", ctypes.c_void_p),
                ("destroy_image", ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p)),
                ("get_pixel", ctypes.c_void_p), ("put_pixel", ctypes.c_void_p),
                ("sub_image", ctypes.c_void_p), ("add_pixel", ctypes.c_void_p)]


class _Image(ctypes.Structure):
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                ("format", ctypes.c_int), ("data", ctypes.POINTER(ctypes.c_char)),
                ("byte_order", ctypes.c_int), ("bitmap_unit", ctypes.c_int),
                ("bitmap_bit_order", ctypes.c_int), ("bitmap_pad", ctypes.c_int),
                ("depth", ctypes.c_int), ("bytes_per_line", ctypes.c_int),
                ("bits_per_pixel", ctypes.c_int), ("red_mask", ctypes.c_ulong),
                ("green_mask", ctypes.c_ulong), ("blue_mask", ctypes.c_ulong),
                ("obdata", ctypes.c_void_p), ("f", _ImageFuncs)]


class _ClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", Window), ("message_type", Atom),
                ("format", ctypes.c_int), ("data", ctypes.c_long * 5)]


class _Event(ctypes.Union):
    _fields_ = [("type", ctypes.c_int), ("client", _ClientMessage), ("pad", ctypes.c_long * 24)]


class _CursorImage(ctypes.Structure):
    _fields_ = [("x", ctypes.c_short), ("y", ctypes.c_short), ("width", ctypes.c_ushort),
                ("height", ctypes.c_ushort), ("xhot", ctypes.c_ushort), ("yhot", ctypes.c_ushort),
                ("cursor_serial", ctypes.c_ulong), ("pixels", ctypes.c_void_p),
                ("atom", ctypes.c_ulong), ("name", ctypes.c_char_p)]


class _Attributes(ctypes.Structure):
    _fields_ = [("x", ctypes.c_int), ("y", ctypes.c_int), ("width", ctypes.c_int),
                ("height", ctypes.c_int), ("border_width", ctypes.c_int), ("depth", ctypes.c_int),
                ("visual", ctypes.c_void_p), ("root", Window), ("c_class", ctypes.c_int),
                ("bit_gravity", ctypes.c_int), ("win_gravity", ctypes.c_int),
                ("backing_store", ctypes.c_int), ("backing_planes", ctypes.c_ulong),
                ("backing_pixel", ctypes.c_ulong), ("save_under", ctypes.c_int),
                ("colormap", ctypes.c_ulong), ("map_installed", ctypes.c_int),
                ("map_state", ctypes.c_int), ("all_event_masks", ctypes.c_long),
                ("your_event_mask", ctypes.c_long), ("do_not_propagate_mask", ctypes.c_long),
                ("override_redirect", ctypes.c_int), ("screen", ctypes.c_void_p)]


_ERROR_HANDLER = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)
# A window can go away between two requests; Xlib's default handler would end
# the whole benchmark for that.
_ignore_errors = _ERROR_HANDLER(lambda display, event: 0)

_x11.XOpenDisplay.restype = ctypes.c_void_p
_x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
_x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
_x11.XSetErrorHandler.argtypes = [_ERROR_HANDLER]
_x11.XSetErrorHandler.restype = ctypes.c_void_p
_x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
_x11.XDefaultRootWindow.restype = Window
_x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
_x11.XInternAtom.restype = Atom
_x11.XGetWindowProperty.argtypes = [
    ctypes.c_void_p, Window, Atom, ctypes.c_long, ctypes.c_long, ctypes.c_int, Atom,
    ctypes.POINTER(Atom), ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ctypes.c_ulong),
    ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_void_p)]
_x11.XFree.argtypes = [ctypes.c_void_p]
_x11.XGetWindowAttributes.argtypes = [ctypes.c_void_p, Window, ctypes.POINTER(_Attributes)]
_x11.XTranslateCoordinates.argtypes = [
    ctypes.c_void_p, Window, Window, ctypes.c_int, ctypes.c_int, ctypes.POINTER(ctypes.c_int),
    ctypes.POINTER(ctypes.c_int), ctypes.POINTER(Window)]
_x11.XGetImage.argtypes = [ctypes.c_void_p, Window, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                           ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
_x11.XGetImage.restype = ctypes.POINTER(_Image)
_x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
_x11.XSelectInput.argtypes = [ctypes.c_void_p, Window, ctypes.c_long]
_x11.XSendEvent.argtypes = [ctypes.c_void_p, Window, ctypes.c_int, ctypes.c_long, ctypes.POINTER(_Event)]
_x11.XPending.argtypes = [ctypes.c_void_p]
_x11.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.POINTER(_Event)]


def _xfixes():
    xfixes = ctypes.CDLL("libXfixes.so.3")
    xfixes.XFixesGetCursorImage.restype = ctypes.POINTER(_CursorImage)
    xfixes.XFixesGetCursorImage.argtypes = [ctypes.c_void_p]
    return xfixes


class Screen:
    """One connection to a display, kept as long as it is asked."""

    def __init__(self, display_name):
        _x11.XSetErrorHandler(_ignore_errors)
        self.display = _x11.XOpenDisplay(display_name.encode())
        if not self.display:
            raise RuntimeError(f"cannot open display {display_name}")
        self.root = _x11.XDefaultRootWindow(self.display)
        self._client_list = _x11.XInternAtom(self.display, b"_NET_CLIENT_LIST", 0)
        self._pid = _x11.XInternAtom(self.display, b"_NET_WM_PID", 0)
        self._protocols = _x11.XInternAtom(self.display, b"WM_PROTOCOLS", 0)
        self._ping = _x11.XInternAtom(self.display, b"_NET_WM_PING", 0)
        self._delete = _x11.XInternAtom(self.display, b"WM_DELETE_WINDOW", 0)
        self._listening = False
        self._stamp = 1000
        attributes = _Attributes()
        _x11.XGetWindowAttributes(self.display, self.root, ctypes.byref(attributes))
        self.size = (attributes.width, attributes.height)

    def close(self):
        if self.display:
            _x11.XCloseDisplay(self.display)
            self.display = None

    def _cardinals(self, window, atom):
        kind, unit = Atom(), ctypes.c_int()
        count, rest, data = ctypes.c_ulong(), ctypes.c_ulong(), ctypes.c_void_p()
        status = _x11.XGetWindowProperty(self.display, window, atom, 0, 4096, 0, ANY_PROPERTY_TYPE,
                                         ctypes.byref(kind), ctypes.byref(unit), ctypes.byref(count),
                                         ctypes.byref(rest), ctypes.byref(data))
        if status != 0 or not data.value:
            return []
        try:
            if unit.value != 32:
                return []
            # Format 32 comes back as C longs.
            return list(ctypes.cast(data, ctypes.POINTER(ctypes.c_ulong))[:count.value])
        finally:
            _x11.XFree(data)

    def mapped_windows(self, pid):
        """(left, top, width, height) on the screen of each viewable window that
        the window manager manages for the process, largest first."""
        found = []
        for window in self._cardinals(self.root, self._client_list):
            if pid not in self._cardinals(window, self._pid):
                continue
            attributes = _Attributes()
            if not _x11.XGetWindowAttributes(self.display, window, ctypes.byref(attributes)):
                continue
            if attributes.map_state != IS_VIEWABLE:
                continue
            x, y, child = ctypes.c_int(), ctypes.c_int(), Window()
            _x11.XTranslateCoordinates(self.display, window, self.root, 0, 0, ctypes.byref(x),
                                       ctypes.byref(y), ctypes.byref(child))
            found.append((x.value, y.value, attributes.width, attributes.height))
        return sorted(found, key=lambda r: r[2] * r[3], reverse=True)

    def grab(self, rect):
        """The pixels of a rectangle of the screen (clipped to it), 4 bytes each."""
        left, top, width, height = rect
        left, top = max(0, left), max(0, top)
        width, height = min(width, self.size[0] - left), min(height, self.size[1] - top)
        if width <= 0 or height <= 0:
            return b""
        image = _x11.XGetImage(self.display, self.root, left, top, width, height, ALL_PLANES, ZPIXMAP)
        if not image:
            return b""
        try:
            if image.contents.bits_per_pixel != 32:
                raise RuntimeError("the benchmarks read a 24-bit screen, 4 bytes a pixel")
            return ctypes.string_at(image.contents.data, image.contents.bytes_per_line * height)
        finally:
            image.contents.f.destroy_image(image)


    def pixel(self, x, y):
        """(red, green, blue) of a screen pixel, or None off the screen."""
        data = self.grab((x, y, 1, 1))
        return (data[2], data[1], data[0]) if data else None

    def _send_protocol(self, window, protocol, stamp):
        event = _Event()
        event.client.type = CLIENT_MESSAGE
        event.client.window = window
        event.client.message_type = self._protocols
        event.client.format = 32
        event.client.data[0] = protocol
        event.client.data[1] = stamp
        event.client.data[2] = window
        _x11.XSendEvent(self.display, window, 0, 0, ctypes.byref(event))
        _x11.XSync(self.display, 0)

    def ask_to_close(self, window):
        """What a window manager sends when the user clicks the close box or
        presses Alt+F4: WM_DELETE_WINDOW to the window's client."""
        self._stamp += 1
        self._send_protocol(window, self._delete, self._stamp)

    def ping(self, window, timeout):
        """Whether the client of window answers the _NET_WM_PING a window
        manager sends, within timeout seconds. The toolkit answers it from
        inside its event loop, so a program stuck anywhere else does not."""
        if not self._listening:
            # The answer goes to the root window, where the window manager
            # takes it; a listener for structure changes there sees it too.
            _x11.XSelectInput(self.display, self.root, SUBSTRUCTURE_NOTIFY_MASK)
            self._listening = True
        self._stamp += 1
        self._send_protocol(window, self._ping, self._stamp)
        deadline = time.monotonic() + timeout
        reply = _Event()
        while time.monotonic() < deadline:
            while _x11.XPending(self.display):
                _x11.XNextEvent(self.display, ctypes.byref(reply))
                c = reply.client
                if (reply.type == CLIENT_MESSAGE and c.message_type == self._protocols
                        and c.data[0] == self._ping and c.data[1] == self._stamp):
                    return True
            time.sleep(0.02)
        return False

    def pointer_image(self):
        """The pointer shown now (XFixes): the name it was loaded under ("" for
        one loaded without, as a theme's animated pointers are), its width,
        height and hot spot, and its pixels as ARGB values; None when the
        server gives none."""
        xfixes = _xfixes()
        image = xfixes.XFixesGetCursorImage(self.display)
        if not image:
            return None
        contents = image.contents
        count = contents.width * contents.height
        # One pixel in each unsigned long, whatever its size.
        pixels = tuple(value & 0xFFFFFFFF for value in
                       ctypes.cast(contents.pixels, ctypes.POINTER(ctypes.c_ulong))[:count])
        found = ((contents.name or b"").decode(),
                 (contents.width, contents.height, contents.xhot, contents.yhot), pixels)
        _x11.XFree(image)
        return found

    def pointer_name(self):
        """The name the pointer shown now was loaded under (XFixes), or its
        shape where it has none."""
        image = self.pointer_image()
        if image is None:
            return None
        name, shape, _ = image
        return name or repr(shape)


def _asked_once(display_name, question):
    """question(screen) on a connection to the display opened for it alone."""
    screen = Screen(display_name)
    try:
        return question(screen)
    finally:
        screen.close()


def pointer_name(display_name):
    """The pointer shown now on a display, by name (see Screen.pointer_name)."""
    return _asked_once(display_name, Screen.pointer_name)


def pointer_image(display_name):
    """The pointer shown now on a display (see Screen.pointer_image)."""
    return _asked_once(display_name, Screen.pointer_image)


def pixel_counts(data, colours):
    """How many pixels of exactly each colour. The server gives blue, green,
    red and a pad byte whose value is not defined, so the pads are cleared
    once (a C-speed slice assignment) and whole pixels are counted."""
    clean = bytearray(data)
    clean[3::4] = bytes(len(clean) // 4)
    return [clean.count(bytes((b, g, r, 0))) for r, g, b in colours]
