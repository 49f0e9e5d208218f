#!/usr/bin/env python3
"""The Windows program under Wine while the shop holds its home page back:
how often its user-interface thread wakes, per second, beside the loading
indicator's animation timer. The program counts its own wakes (each return
from its wait, written to the file TOLVANE_START_TRACE names, with what
ended it); the kernel's count of the thread's voluntary context switches is
the cross-check, for any build, one that writes no wakes too. Prints
figures; asserts nothing.

    python3 -m bench.wine_wakes [--runs N] [--build DIR] [--shop-port PORT]

The build must talk to the shop on PORT and PORT + 1 (bench/ports.py's by
default; python3 bench/run_all.py builds it)."""

import argparse
import os
import shutil
import statistics
import subprocess
import tempfile
import time

from bench.ports import SHOP_PORT
from bench.start_trace import VARIABLE
from bench.wine_start import _wine_session, flavour
from tests.harness.shop import Shop
from tests.harness.wine import windows_path

# The home page is held this long; the count starts once the wait has
# settled and ends well before the hold does.
HOLD = 14.0
SETTLE = 5.0
WINDOW = 8.0
TIMEOUT = 60


def read_trace(path):
    """The trace's (seconds, moment) pairs."""
    try:
        with open(path, encoding="utf-8", errors="replace") as f:
            lines = f.read().splitlines()
    except OSError:
        return []
    moments = []
    for line in lines:
        clock, _, moment = line.partition(" ")
        try:
            moments.append((float(clock), moment))
        except ValueError:
            pass
    return moments


def voluntary_switches(pid):
    """The voluntary context switches of the process's user-interface thread:
    Wine runs a program's first thread on the process's main one."""
    try:
        with open(f"/proc/{pid}/task/{pid}/status") as f:
            for line in f:
                if line.startswith("voluntary_ctxt_switches:"):
                    return int(line.split()[1])
    except OSError:
        pass
    return None


def _wait_for(condition, timeout):
    deadline = time.time() + timeout
    while time.time() < deadline:
        value = condition()
        if value:
            return value
        time.sleep(0.1)
    return None


def one_run(session, program, work):
    """{"animation", "other", "kernel"} per second, or None without a page wait."""
    trace = os.path.join(work, "trace.txt")
    if os.path.exists(trace):
        os.unlink(trace)
    env = dict(session.env)
    env.pop("WINEDLLOVERRIDES", None)  # as the tests start the program
    env[VARIABLE] = windows_path(trace)
    cwd = tempfile.mkdtemp(dir=work)
    process = subprocess.Popen([session.loader, program], cwd=cwd, env=env, stdin=subprocess.DEVNULL,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        navigated = _wait_for(lambda: [t for t, moment in read_trace(trace) if moment == "navigate"],
                              TIMEOUT)
        if not navigated:
            return None
        time.sleep(SETTLE)
        before, began = voluntary_switches(process.pid), time.monotonic()
        time.sleep(WINDOW)
        after, ended = voluntary_switches(process.pid), time.monotonic()
        seconds = ended - began
        moments = read_trace(trace)
        # The trace's clock is the program's; its own window is counted in it.
        last = moments[-1][0] if moments else 0
        start = last - WINDOW
        wakes = [moment for clock, moment in moments
                 if clock > start and moment.startswith("wake ")]
        if any(moment == "page wait ended" for _, moment in moments):
            return None  # the page came after all: nothing was held back
        animation = sum(1 for moment in wakes if moment == "wake timer")
        kernel = (after - before) / seconds if before is not None and after is not None else None
        return {"animation": animation / WINDOW, "other": (len(wakes) - animation) / WINDOW,
                "kernel": kernel, "traced": bool(wakes)}
    finally:
        if process.poll() is None:
            process.kill()
        process.wait(30)


def measure(runs, log=print, build=None, shop_port=SHOP_PORT):
    """Medians over the runs, per second: "animation" (the indicator's timer),
    "other" (every other wake) as the program counts them, None where the build
    writes no wakes; "kernel" (voluntary context switches of the thread)."""
    default_build, loader, arch, _ = flavour()
    build = build or default_build
    program = os.path.join(build, "bin", "tolvane.exe")
    work = tempfile.mkdtemp(prefix="tolvane-bench-wakes-")
    samples = []
    shop = Shop(script={"/": {"hold": HOLD + SETTLE + 10, "close": True}}, port=shop_port,
                official_port=shop_port + 1)
    try:
        with _wine_session(build, loader, arch, work) as session:
            for run in range(runs):
                sample = one_run(session, program, work)
                if sample is None:
                    log(f"  run {run + 1}/{runs}: no page wait to measure")
                    continue
                samples.append(sample)
                kernel = f"{sample['kernel']:.1f}" if sample["kernel"] is not None else "?"
                log(f"  run {run + 1}/{runs}: wakes/s animation {sample['animation']:.1f}, "
                    f"other {sample['other']:.1f}; kernel switches/s {kernel}")
    finally:
        shop.close()
        shutil.rmtree(work, ignore_errors=True)

    def median(key, only_traced=False):
        values = [s[key] for s in samples if s[key] is not None and (s["traced"] or not only_traced)]
        return statistics.median(values) if values else None

    traced = any(s["traced"] for s in samples)
    return {"animation": median("animation", True) if traced else None,
            "other": median("other", True) if traced else None,
            "kernel": median("kernel"), "arch": arch, "runs": len(samples)}


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--build", help="the build folder (default: the benchmarks' own)")
    parser.add_argument("--shop-port", type=int, default=SHOP_PORT)
    args = parser.parse_args()
    result = measure(args.runs, build=args.build, shop_port=args.shop_port)

    def shown(value):
        return f"{value:.2f}" if value is not None else "not written by this build"

    print(f"while the home page is held back ({result['runs']} runs, {result['arch']}), per second:")
    print(f"  wakes for the animation timer   {shown(result['animation'])}")
    print(f"  other wakes of the wait         {shown(result['other'])}")
    print(f"  kernel: voluntary switches      {shown(result['kernel'])}")


if __name__ == "__main__":
    main()
