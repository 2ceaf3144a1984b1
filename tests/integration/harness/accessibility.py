"""What a screen reader learns of a program, through AT-SPI on the test's own session bus: where
the keyboard focus is, which push buttons show and where, and pressing one of them.

running_accessibility_bus() starts the bus that GTK programs report to, so that the tests do not
rest on the session bus starting it on demand (a bus without services does not)."""

import contextlib
import json
import pathlib
import subprocess

from . import processes
from .waiting import wait_until

PROBE = pathlib.Path(__file__).resolve().parent / "accessibility_probe.py"
BUS_LAUNCHER = "/usr/libexec/at-spi-bus-launcher"
# The role under which the engine's view shows in the program's tree.
PAGE_ROLE = "scroll pane"


@contextlib.contextmanager
def running_accessibility_bus(display, workdir):
    process = processes.spawn([BUS_LAUNCHER, "--launch-immediately"],
                              env=processes.base_environment() | display.env,
                              stderr=workdir / "at-spi-bus-launcher.log")

    def answers():
        return display.run("gdbus", "call", "--session", "--dest", "org.a11y.Bus", "--object-path",
                           "/org/a11y/bus", "--method", "org.a11y.Bus.GetAddress", check=False)
    try:
        wait_until(answers, 15, describe="the accessibility bus to answer")
        yield
    finally:
        processes.stop(process)


def ask(display, program, *arguments):
    """The probe's answer about program, or None while the program has not joined AT-SPI."""
    result = subprocess.run(["/usr/bin/python3", str(PROBE), arguments[0], str(program.pid),
                             *arguments[1:]],
                            env=processes.base_environment() | display.env, capture_output=True,
                            text=True, timeout=30)
    assert result.returncode == 0, result.stderr
    reply = json.loads(result.stdout)
    return reply["answer"] if reply["application"] else None


def focus(display, program):
    """{"role", "name"} of the object with the keyboard focus, or None."""
    return ask(display, program, "focus")


def buttons(display, program):
    """{name: {"x", "y", "width", "height"}} of every push button on screen."""
    return {button.pop("name"): button for button in ask(display, program, "buttons") or []}


def press(display, program, name):
    assert ask(display, program, "press", name), f"no button {name!r} to press"
