"""Where the parts of a Wayland program's windows are, as a screen reader
finds them. A Wayland client does not know where its windows are on the
screen, so GTK gives each part's box from the corner of its window's surface;
Weston's scene graph gives where that surface is.

Run as a script, it prints the tree of the application with the given process
id as one JSON object: the nodes of tests/e2e/linux/accessibility.py, each with
its box (left, top, width, height) in its window."""

import json
import os
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, ".."))
from linux.accessibility import find  # noqa: E402


def tree(bus, pid, ready=lambda tree: True, timeout=30):
    """The application's tree once ready(tree) holds; None if it never does."""
    deadline = time.time() + timeout
    while True:
        result = subprocess.run(["/usr/bin/python3", os.path.abspath(__file__), str(pid)], env=bus.env,
                                capture_output=True, text=True, timeout=60)
        found = json.loads(result.stdout) if result.stdout.strip() else None
        if (found and ready(found)) or time.time() > deadline:
            return found
        time.sleep(0.5)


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


def _describe(accessible, pyatspi, depth=0):
    states = sorted(pyatspi.stateToString(state) for state in accessible.getState().getStates())
    try:
        text_interface = accessible.queryText()
        text = text_interface.getText(0, text_interface.characterCount)
    except NotImplementedError:
        text = None
    try:
        extents = accessible.queryComponent().getExtents(pyatspi.WINDOW_COORDS)
        box = [extents.x, extents.y, extents.width, extents.height]
    except NotImplementedError:
        box = None
    children = []
    if depth < 30:
        for index in range(accessible.childCount):
            child = accessible.getChildAtIndex(index)
            if child is not None:
                children.append(_describe(child, pyatspi, depth + 1))
    return {"role": accessible.getRoleName(), "name": accessible.name, "states": states,
            "text": text, "box": box, "children": children}


def _dump(pid):
    import pyatspi

    for application in pyatspi.Registry.getDesktop(0):
        if application is not None and application.get_process_id() == pid:
            print(json.dumps(_describe(application, pyatspi), ensure_ascii=False))
            return


if __name__ == "__main__":
    _dump(int(sys.argv[1]))
