"""The client's own account of its start: TOLVANE_START_TRACE names a file
to which the program adds one line per moment (steady-clock seconds, a blank,
the moment's name). Read against the moment the benchmark exec'd it, and
joined with what the screen showed, the moments give the start's breakdown."""

import statistics

VARIABLE = "TOLVANE_START_TRACE"


def read_marks(path, origin, later_only=False):
    """{moment: seconds after `origin` (steady clock; exec, or a press)}, the
    first time each moment came; with `later_only`, only the moments at or
    after `origin` count (what the program did for one press, leaving out
    its start). An unreadable or cut-off line is skipped."""
    marks = {}
    try:
        with open(path, encoding="utf-8", errors="replace") as f:
            lines = f.read().splitlines()
    except OSError:
        return marks
    for line in lines:
        stamp, _, moment = line.partition(" ")
        try:
            seconds = float(stamp) - origin
        except ValueError:
            continue
        if moment and moment not in marks and (seconds >= 0 or not later_only):
            marks[moment] = seconds
    return marks


def breakdown(runs):
    """[(moment, median seconds after exec, runs that reached it)] in the
    order of their medians, from a list of {moment: seconds} (one per run)."""
    samples = {}
    for run in runs:
        for moment, seconds in run.items():
            if seconds is not None:
                samples.setdefault(moment, []).append(seconds)
    rows = [(moment, statistics.median(values), len(values)) for moment, values in samples.items()]
    return sorted(rows, key=lambda row: row[1])


def format_breakdown(rows, runs):
    """Lines of a small table: each moment, its median time after exec, and
    the step from the moment before it."""
    lines = [f"{'moment':<28}{'after exec':>12}{'step':>10}  runs"]
    previous = 0.0
    for moment, seconds, count in rows:
        lines.append(f"{moment:<28}{seconds * 1000:>9.1f} ms{(seconds - previous) * 1000:>7.1f} ms"
                     f"  {count}/{runs}")
        previous = seconds
    return lines
