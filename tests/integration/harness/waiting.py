"""Polling with a deadline: the only way these tests wait for anything."""

import time


class WaitTimeout(AssertionError):
    """A condition did not come true in time; an AssertionError so pytest reports it as a failure."""


def wait_until(condition, timeout, *, interval=0.05, describe="the condition"):
    """Calls condition() until it returns something truthy and returns that value.

    describe is a text, or a function returning one, for the failure message; a function is only
    called on failure, so it can collect state such as a program's stderr at that moment.
    """
    deadline = time.monotonic() + timeout
    while True:
        result = condition()
        if result:
            return result
        if time.monotonic() >= deadline:
            text = describe() if callable(describe) else describe
            raise WaitTimeout(f"timed out after {timeout:g} s waiting for {text}")
        time.sleep(interval)
