"""A desktop to run the programs in: the one the bench runs on, or else the GUI tests' own private
session (Xvfb, openbox and a session bus, from tests/integration/harness).

Without a session bus, GTK and Chromium try D-Bus autolaunch, which leaves a stray dbus-daemon
behind after each run and costs each program differently; a real desktop always has one.
"""

import contextlib
import os
import pathlib
from dataclasses import dataclass, field

from harness.display import SCREEN, running_display, running_session_bus


@dataclass
class Desktop:
    env: dict  # DISPLAY and DBUS_SESSION_BUS_ADDRESS for the programs
    description: list
    processes: list = field(default_factory=list)  # the helpers started for it

    def pids(self):
        return [process.pid for process in self.processes]


@contextlib.contextmanager
def desktop(work_dir):
    work_dir = pathlib.Path(work_dir)
    if not os.environ.get("DISPLAY"):
        with running_display(work_dir / "desktop") as display:
            yield Desktop(display.env, [f"Xvfb {display.name} -screen 0 {SCREEN}", "openbox",
                                        "own session bus (dbus-daemon --session)"],
                          display.processes)
        return
    env = {"DISPLAY": os.environ["DISPLAY"]}
    description = [f"existing display {env['DISPLAY']}"]
    if os.environ.get("DBUS_SESSION_BUS_ADDRESS"):
        env["DBUS_SESSION_BUS_ADDRESS"] = os.environ["DBUS_SESSION_BUS_ADDRESS"]
        yield Desktop(env, description + ["existing session bus"])
        return
    with running_session_bus(work_dir / "desktop") as (bus, address):
        env["DBUS_SESSION_BUS_ADDRESS"] = address
        yield Desktop(env, description + ["own session bus (dbus-daemon --session)"], [bus])
