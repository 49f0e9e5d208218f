"""What a screen reader sees of a program: a private session bus with the
accessibility bus beside it, and the program's AT-SPI tree read by Debian's
pyatspi in a process of its own (pyatspi binds to the bus it first finds).

Run as a module (python3 -m tests.harness.accessibility PID), it prints the
tree of the application with that process id as one JSON object; with
--boxes, each node with its box (left, top, width, height) in its window,
which is where a Wayland client knows its parts to be. With --do NAME ACTION
it does that action of the first node so named instead, and prints whether
the node took it."""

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

    def do_action(self, pid, name, action):
        """Does the action of the application's first node named name, as a
        screen reader does; whether the node took it."""
        result = subprocess.run(["/usr/bin/python3", "-m", __name__, str(pid), "--do", name, action],
                                cwd=REPO, env=self.env, capture_output=True, text=True, timeout=60)
        return result.stdout.strip() == "done"

    def tree(self, pid, timeout=30, ready=lambda tree: True, boxes=False):
        """The application's tree as nested dicts (role, name, states, text,
        actions, children, and box with boxes), once ready(tree) holds; None
        if it never shows up."""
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
        return {"role": "unreadable", "name": "", "states": [], "text": None, "actions": [], "children": [],
                "error": str(error)[:200]}


def _describe(accessible, pyatspi, boxes, depth=0):
    states = sorted(pyatspi.stateToString(state) for state in accessible.getState().getStates())
    try:
        text_interface = accessible.queryText()
        text = text_interface.getText(0, text_interface.characterCount)
    except NotImplementedError:
        text = None
    try:
        action_interface = accessible.queryAction()
        actions = [action_interface.getName(index) for index in range(action_interface.nActions)]
    except NotImplementedError:
        actions = []
    node = {"role": accessible.getRoleName(), "name": accessible.name, "states": states, "text": text,
            "actions": actions}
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


def _application(pid, pyatspi):
    desktop = pyatspi.Registry.getDesktop(0)
    for index in range(desktop.childCount):
        # An application that has just gone (an earlier test's program) may
        # fail any question, its place in the desktop's list included.
        try:
            application = desktop.getChildAtIndex(index)
            if application is not None and application.get_process_id() == pid:
                return application
        except Exception:
            continue
    return None


def _named(accessible, name, depth=0):
    if accessible.name == name:
        return accessible
    for index in range(accessible.childCount if depth < 30 else 0):
        child = accessible.getChildAtIndex(index)
        found = child is not None and _named(child, name, depth + 1)
        if found:
            return found
    return None


def _run(pid, args):
    import pyatspi
    from gi.repository import Atspi

    Atspi.set_timeout(ANSWER_WAIT_MS, ANSWER_WAIT_MS)
    application = _application(pid, pyatspi)
    if application is None:
        return
    if "--do" in args:
        name, action = args[args.index("--do") + 1:][:2]
        node = _named(application, name)
        if node is None:
            print("no such node")
            return
        actions = node.queryAction()
        names = [actions.getName(index) for index in range(actions.nActions)]
        print("done" if action in names and actions.doAction(names.index(action)) else "refused")
        return
    print(json.dumps(_describe(application, pyatspi, "--boxes" in args), ensure_ascii=False))


if __name__ == "__main__":
    _run(int(sys.argv[1]), sys.argv[2:])
