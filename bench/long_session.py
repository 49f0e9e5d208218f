#!/usr/bin/env python3
"""Memory over a long session: the PSS of the whole process tree (the
program and every process it started, counted as the memory row counts it)
after 10 and after 50 tile presses cycling through the five shop tiles,
each press waited for until its page is painted; against surf after the
same 10 and 50 navigations to the same addresses (`_SURF_GO`). Prints
figures; asserts nothing.

    python3 -m bench.long_session [--runs N] [--program PATH --shop-port P]
"""

import argparse
import os
import shutil
import statistics
import sys
import time

from bench.display import Display
from bench.navigation import ask_for_page, start_on_home_page
from bench.ports import BENCH_BUILD, OFFICIAL_PORT, SHOP_PORT
from bench.shop_pages import TILE_PAGES, page_marks, wait_for_page
from bench.start_and_memory import fresh_home
from tests.harness.processes import kill_tree, tree, tree_memory_kib
from tests.harness.shop import Shop

COUNTS = (10, 50)
# After a page is painted, before the next press: its load ends (the page's
# wait in our client), as a user reads a page before the next.
BETWEEN = 0.3
# Before the memory is read, as the memory row waits after its page.
SETTLE = 2.0
TIMEOUT = 30


def private_kib(pid):
    """The tree's private memory (KiB, from each process's smaps_rollup): what
    PSS holds beside its shares of pages other processes map too, which
    move as those processes come and go, whatever this tree does."""
    total = 0
    for member in tree(pid):
        try:
            with open(f"/proc/{member}/smaps_rollup") as f:
                for line in f:
                    key, _, rest = line.partition(":")
                    if key in ("Private_Clean", "Private_Dirty"):
                        total += int(rest.split()[0])
        except OSError:
            pass  # gone meanwhile
    return total


def session_runs(runs):
    """Sessions a side for `runs`: a session takes about half a minute a
    side, and PSS moves far less from run to run than a time does (well
    under 1 MiB in the memory row), so a third of the runs is enough."""
    return max(1, (runs + 2) // 3)


def one_session(display, name, command, shop_port, marks):
    """{count: {"pss", "rss"} in KiB} after each of COUNTS navigations, and
    the names of the processes counted; None where a page never came."""
    figures, names = {}, []
    with fresh_home(display) as (_, work, env):
        process, window = start_on_home_page(display, command, env, work)
        try:
            if window is None:
                return figures, names
            for number in range(1, max(COUNTS) + 1):
                tile, page, address = TILE_PAGES[(number - 1) % len(TILE_PAGES)]
                sent = ask_for_page(display, name, process, window, tile,
                                    f"http://127.0.0.1:{shop_port}{address}")
                if sent is None or wait_for_page(display.screen, window, marks[page], TIMEOUT) is None:
                    return figures, names
                time.sleep(BETWEEN)
                if number in COUNTS:
                    time.sleep(SETTLE)
                    figures[number], names = tree_memory_kib(process.pid)
                    figures[number]["private"] = private_kib(process.pid)
            return figures, names
        finally:
            kill_tree(process)


def measure(runs, log=print, program=None, surf="surf", shop_port=SHOP_PORT, official_port=OFFICIAL_PORT):
    """{name: {"pss 10", "pss 50", "growth", "private growth", "sessions",
    "processes"}}: median KiB over the sessions (None where no session got
    there); the growths are from 10 to 50 presses."""
    program = os.path.abspath(program or os.path.join(BENCH_BUILD["linux"], "bin", "tolvane"))
    marks = page_marks()
    contenders = {"tolvane": [program], "surf": [surf, f"http://127.0.0.1:{shop_port}/"]}
    samples = {name: {"pss 10": [], "pss 50": [], "growth": [], "private growth": []} for name in contenders}
    processes = {}
    display = Display()
    shop = Shop(port=shop_port, official_port=official_port)
    sessions = session_runs(runs)
    try:
        for run in range(sessions):
            for name, command in contenders.items():
                figures, names = one_session(display, name, command, shop_port, marks)
                if names:
                    processes[name] = names
                for count in COUNTS:
                    if count in figures:
                        samples[name][f"pss {count}"].append(figures[count]["pss"])
                if all(count in figures for count in COUNTS):
                    samples[name]["growth"].append(figures[COUNTS[1]]["pss"] - figures[COUNTS[0]]["pss"])
                    samples[name]["private growth"].append(
                        figures[COUNTS[1]]["private"] - figures[COUNTS[0]]["private"])
                log(f"  session {run + 1}/{sessions} {name}: " + ", ".join(
                    f"PSS after {count} {figures[count]['pss'] / 1024:.1f} MiB" if count in figures
                    else f"{count} never reached" for count in COUNTS))
    finally:
        shop.close()
        display.close()
    result = {}
    for name, figures in samples.items():
        result[name] = {key: statistics.median(values) if values else None for key, values in figures.items()}
        result[name]["sessions"] = len(figures["growth"])
        result[name]["processes"] = processes.get(name, [])
    result["sessions"] = sessions
    return result


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--runs", type=int, default=9, help="the sessions a side are a third of it")
    parser.add_argument("--program", default=os.path.join(BENCH_BUILD["linux"], "bin", "tolvane"))
    parser.add_argument("--shop-port", type=int, default=SHOP_PORT,
                        help="the shop port the program was built for (the official site's is the next)")
    args = parser.parse_args()
    if not os.access(args.program, os.X_OK) or not shutil.which("surf"):
        sys.exit("needs the bench build and surf: python3 bench/run_all.py builds and installs them")
    result = measure(args.runs, program=args.program, shop_port=args.shop_port,
                     official_port=args.shop_port + 1)
    print(f"median of {result['sessions']} sessions {'tolvane':>12}{'surf':>12}")
    for key in ("pss 10", "pss 50", "growth", "private growth"):
        cells = [f"{result[name][key] / 1024:.1f} MiB" if result[name][key] is not None else "-"
                 for name in ("tolvane", "surf")]
        print(f"{key:<24}{cells[0]:>12}{cells[1]:>12}")
    for name in ("tolvane", "surf"):
        print(f"{name}: {'+'.join(result[name]['processes'])}")


if __name__ == "__main__":
    main()
