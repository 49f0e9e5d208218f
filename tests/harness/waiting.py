"""Waiting for a state, never for a guessed time."""

import time


def wait_for(condition, timeout=20, step=0.25):
    """condition()'s first true value within timeout, else its last value."""
    deadline = time.time() + timeout
    while time.time() < deadline:
        value = condition()
        if value:
            return value
        time.sleep(step)
    return condition()
