#!/usr/bin/env python3
"""From a tile's press to its page painted: with the shop's home page shown,
a real pointer press on MainWindow's 9.9元专区 tile until that page's own
colour shows in the window, against surf going to the same address from the
same home page (the `_SURF_GO` property its address bar sets). Each run
starts both programs fresh and they take turns; the median of the runs is
shown. With the program's trace, the time from the press to each of its
moments (the tile's handler, the navigation, the new page's first drawing,
the end of the page's wait). Prints figures; asserts nothing.

    python3 -m bench.navigation [--runs N] [--program PATH --shop-port P]
"""

import argparse
import os
import shutil
import statistics
import sys
import time

from bench.display import Display
from bench.ports import BENCH_BUILD, OFFICIAL_PORT, SHOP_PORT
from bench.shop_pages import TILE_PAGES, page_marks, surf_go, wait_for_page
from bench.start_and_memory import HOME_PAGE, fresh_home
from bench.start_trace import VARIABLE as TRACE_VARIABLE, breakdown, read_marks
from bench.start_watch import watch
from bench.tile_press import press_tile
from tests.harness.processes import kill_tree
from tests.harness.shop import Shop

TILE, PAGE, ADDRESS = TILE_PAGES[1]
# After the home page shows: its load ends, the indicator hides and the web
# process calms, so the press meets a program at rest, as a user's does.
SETTLE = 1.5
TIMEOUT = 30
SCREEN_PAINTED = "screen: page painted"


def format_steps(rows, runs):
    """Lines of a small table: each moment, its median time after the
    press, and the step from the moment before it."""
    lines = [f"{'moment':<28}{'after press':>12}{'step':>10}  runs"]
    previous = 0.0
    for moment, seconds, count in rows:
        lines.append(f"{moment:<28}{seconds * 1000:>9.1f} ms{(seconds - previous) * 1000:>7.1f} ms"
                     f"  {count}/{runs}")
        previous = seconds
    return lines


def ask_for_page(display, name, process, window, tile, url):
    """Sends one of the programs to a page, each the way its user would:
    surf through its `_SURF_GO` property, ours by a press on the page's tile.
    The moment it was sent, or None when there was nothing to send it to."""
    if name == "surf":
        return surf_go(display.screen, process.pid, url)
    return press_tile(display.screen, window, tile)


def start_on_home_page(display, command, env, cwd):
    """Starts the program and waits for its home page and a rest after it:
    the process, and its window's rectangle (None when the page never came)."""
    process, times = watch(display.screen, command, env, [HOME_PAGE], cwd=cwd, timeout=60)
    if times.get("page") is None:
        return process, None
    time.sleep(SETTLE)
    windows = display.screen.mapped_windows(process.pid)
    return process, windows[0] if windows else None


def one_run(display, name, command, url, mark, trace=False, log=print):
    """(seconds from the press or the address sent to the page painted, or
    None; the program's moments after the press, when traced)."""
    with fresh_home(display) as (home, work, env):
        trace_path = os.path.join(home, "trace")
        if trace:
            env[TRACE_VARIABLE] = trace_path
        process, window = start_on_home_page(display, command, env, work)
        try:
            if window is None:
                log(f"  {name}: the home page never showed")
                return None, None
            sent = ask_for_page(display, name, process, window, TILE, url)
            if sent is None:
                log(f"  {name}: nothing to press or to send the address to")
            painted = None if sent is None else wait_for_page(display.screen, window, mark, TIMEOUT)
            seconds = None if painted is None else painted - sent
            moments = None
            if trace and sent is not None:
                time.sleep(0.3)  # the page's wait ends a little after its paint
                moments = read_marks(trace_path, sent, later_only=True)
                if seconds is not None:
                    moments[SCREEN_PAINTED] = seconds
            return seconds, moments
        finally:
            kill_tree(process)


def measure(runs, log=print, program=None, surf="surf", shop_port=SHOP_PORT, official_port=OFFICIAL_PORT,
            others=None):
    """{"tolvane": median s, "surf": median s, "runs": {name: runs that got
    there}, "breakdown": [(moment, median s after the press, runs)]}.
    `others` ({name: path}) are builds of the program to time beside it in
    the same run, taking turns (a change's before and after)."""
    program = os.path.abspath(program or os.path.join(BENCH_BUILD["linux"], "bin", "tolvane"))
    url = f"http://127.0.0.1:{shop_port}{ADDRESS}"
    mark = page_marks()[PAGE]
    contenders = {"tolvane": [program], "surf": [surf, f"http://127.0.0.1:{shop_port}/"]}
    contenders.update({name: [os.path.abspath(path)] for name, path in (others or {}).items()})
    samples = {name: [] for name in contenders}
    traces = {}
    display = Display()
    shop = Shop(port=shop_port, official_port=official_port)
    try:
        for name, command in contenders.items():
            one_run(display, name, command, url, mark, log=log)  # warms the page cache
        for run in range(runs):
            for name, command in contenders.items():
                seconds, moments = one_run(display, name, command, url, mark, trace=name != "surf",
                                           log=log)
                if seconds is not None:
                    samples[name].append(seconds)
                if moments:
                    traces.setdefault(name, []).append(moments)
                log(f"  run {run + 1}/{runs} {name}: page " +
                    (f"{seconds * 1000:.0f} ms after the press" if seconds is not None else "never painted"))
    finally:
        shop.close()
        display.close()
    result = {name: statistics.median(values) if values else None for name, values in samples.items()}
    result["runs"] = {name: len(values) for name, values in samples.items()}
    result["breakdown"] = breakdown(traces.get("tolvane", []))
    result["other breakdowns"] = {name: breakdown(traces.get(name, [])) for name in others or {}}
    return result


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--runs", type=int, default=9)
    parser.add_argument("--program", default=os.path.join(BENCH_BUILD["linux"], "bin", "tolvane"))
    parser.add_argument("--shop-port", type=int, default=SHOP_PORT,
                        help="the shop port the program was built for (the official site's is the next)")
    parser.add_argument("--other", action="append", default=[], metavar="NAME=PATH",
                        help="another build of the program, timed beside it (built for the same port)")
    args = parser.parse_args()
    if not os.access(args.program, os.X_OK) or not shutil.which("surf"):
        sys.exit("needs the bench build and surf: python3 bench/run_all.py builds and installs them")
    others = dict(other.split("=", 1) for other in args.other)
    result = measure(args.runs, program=args.program, shop_port=args.shop_port,
                     official_port=args.shop_port + 1, others=others)
    print(f"press to page painted, median of {args.runs} runs:")
    for name in ["tolvane", "surf", *others]:
        figure = f"{result[name] * 1000:.0f} ms" if result[name] is not None else "-"
        print(f"  {name:<16}{figure:>10}  ({result['runs'][name]} runs)")
    print(f"\ntolvane's moments after the press, median of {args.runs} runs:")
    for line in format_steps(result["breakdown"], args.runs):
        print("  " + line)
    for name, rows in result["other breakdowns"].items():
        print(f"\n{name}'s moments after the press:")
        for line in format_steps(rows, args.runs):
            print("  " + line)


if __name__ == "__main__":
    main()
