"""What a screen reader sees of a program: a private session bus with the
accessibility bus beside it, and the program's AT-SPI tree read by Debian's
pyatspi in a process of its own (pyatspi binds to the bus it first finds).

Run as a module (python3 -m tests.harness.accessibility PID), it prints the
tree of the application with that process id as one JSON object; with
--boxes, each node with its box (left, top, width, height) in its window,
which is where a Wayland client knows its parts to be."""

import json
import subprocess
import sys
import time

from .processes import end
from .program import REPO

BUS_LAUNCHER = "/usr/libexec/at-spi-bus-launcher"


class AccessibilityBus:
    """A session bus and an accessibility bus for programs started with env."""

    def __init__(self, env):
        self.session = subprocess.Popen(
            ["dbus-daemon", "--session", "--nofork", "--print-address=1"],
            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        address = self.session.stdout.readline().strip()
        # What a program needs in its environment to be seen on this bus.
        self.program_env = {"DBUS_SESSION_BUS_ADDRESS": address, "NO_AT_BRIDGE": "0"}
        self.env = dict(env, **self.program_env)
        self.launcher = subprocess.Popen([BUS_LAUNCHER, "--launch-immediately"], env=self.env,
                                         stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def close(self):
        for process in (self.launcher, self.session):
            end(process, 5)
        self.session.stdout.close()

    def tree(self, pid, timeout=30, ready=lambda tree: True, boxes=False):
        """The application's tree as nested dicts (role, name, states, text,
        children, and box with boxes), once ready(tree) holds; None if it
        never shows up."""
        deadline = time.time() + timeout
        while True:
            result = subprocess.run(["/usr/bin/python3", "-m", __name__, str(pid)]
                                    + (["--boxes"] if boxes else []), cwd=REPO, env=self.env,
                                    capture_output=True, text=True, timeout=60)
            tree = json.loads(result.stdout) if result.stdout.strip() else None
            if (tree and ready(tree)) or time.time() > deadline:
                return tree
            time.sleep(0.5)


def nodes(tree):
    """Every node of a tree, depth first."""
    yield tree
    for child in tree["children"]:
        yield from nodes(child)


def find(tree, role=None, name=None):
    return [node for node in nodes(tree)
            if (role is None or node["role"] == role) and (name is None or node["name"] == name)]


# How long the reader waits for one answer. A part of the tree that does not
# answer (the browser's web process, busy starting on a loaded machine) would
# otherwise hold each question up to AT-SPI's 15 s for a new application.
ANSWER_WAIT_MS = 2000


def _describe_or_mark(accessible, pyatspi, boxes, depth):
    """A node as _describe gives it, or a node marked unreadable when its
    application does not answer: the rest of the tree is still read."""
    try:
        return _describe(accessible, pyatspi, boxes, depth)
    except Exception as error:
        return {"role": "unreadable", "name": "", "states": [], "text": None, "children": [],
                "error": str(error)[:200]}


def _describe(accessible, pyatspi, boxes, depth=0):
    states = sorted(pyatspi.stateToString(state) for state in accessible.getState().getStates())
    try:
        text_interface = accessible.queryText()
        text = text_interface.getText(0, text_interface.characterCount)
    except NotImplementedError:
        text = None
    node = {"role": accessible.getRoleName(), "name": accessible.name, "states": states, "text": text}
    if boxes:
        try:
            extents = accessible.queryComponent().getExtents(pyatspi.WINDOW_COORDS)
            node["box"] = [extents.x, extents.y, extents.width, extents.height]
        except NotImplementedError:
            node["box"] = None
    children = []
    if depth < 30:
        for index in range(accessible.childCount):
            child = accessible.getChildAtIndex(index)
            if child is not None:
                children.append(_describe_or_mark(child, pyatspi, boxes, depth + 1))
    node["children"] = children
    return node


def _dump(pid, boxes):
    import pyatspi
    from gi.repository import Atspi

    Atspi.set_timeout(ANSWER_WAIT_MS, ANSWER_WAIT_MS)
    desktop = pyatspi.Registry.getDesktop(0)
    for index in range(desktop.childCount):
        # An application that has just gone (an earlier test's program) may
        # fail any question, its place in the desktop's list included.
        try:
            application = desktop.getChildAtIndex(index)
            ours = application is not None and application.get_process_id() == pid
        except Exception:
            continue
        if ours:
            print(json.dumps(_describe(application, pyatspi, boxes), ensure_ascii=False))
            return


if __name__ == "__main__":
    _dump(int(sys.argv[1]), "--boxes" in sys.argv[2:])
