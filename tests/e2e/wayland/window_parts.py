"""Where the parts of a Wayland program's windows are, as a screen reader
finds them. A Wayland client does not know where its windows are on the
screen, so GTK gives each part's box from the corner of its window's surface;
Weston's scene graph gives where that surface is.

The tree, with the box of each part, is tests/harness/accessibility.py's."""

from tests.harness.accessibility import find


def window(application, title):
    """A window of the application (a frame, or an alert for a message box)."""
    return next((child for child in application["children"] if child["name"] == title), None)


def title_bar(frame):
    """The bar GTK draws at the top of the window: it holds the title."""
    return next(child for child in frame["children"] if find(child, role="label", name=frame["name"]))


def client_area(frame):
    """The window's own area below the title bar, where the controls are."""
    bar = title_bar(frame)
    return next(child for child in frame["children"] if child is not bar and child["role"] == "panel")


def close_box(frame):
    return find(title_bar(frame), role="push button")[0]


def on_screen(window, part, x=0, y=0):
    """A point of a part, (x, y) from its corner, on the screen."""
    return (window.surface[0] + part["box"][0] + x, window.surface[1] + part["box"][1] + y)


def centre(window, part):
    return on_screen(window, part, part["box"][2] // 2, part["box"][3] // 2)
