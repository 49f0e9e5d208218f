"""Ending the helper processes a harness starts (servers, window managers,
buses): asked first, killed when they do not end in time."""

import subprocess


def end(process, timeout=10):
    if process is None or process.poll() is not None:
        return
    process.terminate()
    try:
        process.wait(timeout)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait()
