"""Processes as /proc shows them: a process and everything it started (a
WebKit browser's web and network processes), their resident memory summed,
and their end; the end of the helper processes a harness starts (servers,
window managers, buses): asked first, killed when they do not end in time;
and what a test reads of a process it runs: a run timed to its end (or one
timed aside, while the test goes on), or the output of one still running up
to a line that says it is ready."""

import os
import select
import signal
import subprocess
import threading
import time


def end(process, timeout=10):
    if process is None or process.poll() is not None:
        return
    process.terminate()
    try:
        process.wait(timeout)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait()


def timed_run(command, env, timeout):
    """Runs a command to its end, its output captured: the result, and the
    seconds the run took."""
    started = time.monotonic()
    result = subprocess.run(command, env=env, capture_output=True, timeout=timeout)
    return result, time.monotonic() - started


class TimedRunAside:
    """timed_run in a thread of its own, for a run that only waits (on a
    quiet server, a stalled lookup) while the others go on: result() gives
    what timed_run gives, or raises what it raised."""

    def __init__(self, command, env, timeout):
        self._outcome = None
        self._thread = threading.Thread(target=self._run, args=(command, env, timeout), daemon=True)
        self._thread.start()

    def _run(self, command, env, timeout):
        try:
            self._outcome = (timed_run(command, env, timeout), None)
        except Exception as error:  # handed to whoever asks for the result
            self._outcome = (None, error)

    def result(self):
        self._thread.join()
        value, error = self._outcome
        if error is not None:
            raise error
        return value


def output_until(process, marker, timeout):
    """What a process writes to its standard output (a pipe), read as it
    comes until marker is in it: (True, the bytes); (False, the bytes so far)
    if the process ends or the time runs out first."""
    deadline = time.time() + timeout
    buffered = b""
    while marker not in buffered:
        if time.time() > deadline or process.poll() is not None:
            return False, buffered
        readable, _, _ = select.select([process.stdout], [], [], 1)
        if readable:
            buffered += os.read(process.stdout.fileno(), 4096)
    return True, buffered


def table():
    """pid -> (parent pid, command name) of every process."""
    found = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat", encoding="utf-8", errors="replace") as f:
                stat = f.read()
            # The name may hold spaces and brackets: the fields follow the last ')'.
            name = stat[stat.index("(") + 1:stat.rindex(")")]
            parent = int(stat[stat.rindex(")") + 1:].split()[1])
        except (OSError, ValueError, IndexError):
            continue  # gone meanwhile
        found[int(entry)] = (parent, name)
    return found


def tree(pid):
    """The pid and every descendant's, parents before children."""
    children = {}
    for child, (parent, _) in table().items():
        children.setdefault(parent, []).append(child)
    found, queue = [], [pid]
    while queue:
        current = queue.pop(0)
        found.append(current)
        queue.extend(sorted(children.get(current, [])))
    return found


def name(pid):
    try:
        with open(f"/proc/{pid}/comm") as f:
            return f.read().strip()
    except OSError:
        return "?"


def memory_kib(pid):
    """{"pss": KiB, "rss": KiB} of one process (PSS splits shared pages
    between the processes that map them, so a sum over a tree counts each
    page once)."""
    figures = {"pss": 0, "rss": 0}
    try:
        with open(f"/proc/{pid}/smaps_rollup") as f:
            for line in f:
                key, _, rest = line.partition(":")
                if key in ("Pss", "Rss"):
                    figures[key.lower()] = int(rest.split()[0])
    except OSError:
        pass
    return figures


def tree_memory_kib(pid):
    """Summed PSS and RSS over the tree, and the names of the processes counted."""
    total = {"pss": 0, "rss": 0}
    names = []
    for member in tree(pid):
        figures = memory_kib(member)
        total["pss"] += figures["pss"]
        total["rss"] += figures["rss"]
        names.append(name(member))
    return total, names


def kill_tree(process, timeout=10):
    """Ends a process we started and what it started, by their pids, and
    waits until they are gone (their windows with them)."""
    members = tree(process.pid)
    for member in reversed(members):
        try:
            os.kill(member, signal.SIGKILL)
        except ProcessLookupError:
            pass
    process.wait(timeout)
    deadline = time.time() + timeout
    while time.time() < deadline and any(alive(m) for m in members[1:]):
        time.sleep(0.05)


def alive(pid):
    """Whether the process runs (a zombie does not)."""
    try:
        with open(f"/proc/{pid}/stat") as f:
            return f.read().rsplit(")", 1)[1].split()[0] != "Z"
    except OSError:
        return False


def thread_names(pid):
    """The names of a process's threads (as prctl or pthread_setname_np set them)."""
    names = []
    for task in os.listdir(f"/proc/{pid}/task"):
        try:
            with open(f"/proc/{pid}/task/{task}/comm") as f:
                names.append(f.read().strip())
        except OSError:
            pass  # gone meanwhile
    return names
