"""Run by test_rig.py, never on its own: one case that brings up what a GUI test has (display,
session bus, window manager, stand-in, the program with its engine processes), writes down where
they are, and then waits to be ended from outside."""

import json
import os
import pathlib

from harness.standin import event_is
from harness.waiting import wait_until

# Only bounds a run that nobody ends; test_rig.py ends it within seconds.
HOLD_LIMIT = 300.0


def test_hold_a_session_until_ended(display, standin, launch, build_config):
    program = launch(build_config.binary("program"))
    standin.wait_for_report(event_is("load", href=standin.url), context=program.diagnostics)
    state = {"display": display.name, "port": build_config.app_port,
             "program": program.pid, "standin": standin.process.pid}
    pathlib.Path(os.environ["TALLYGROVE_RIG_STATE"]).write_text(json.dumps(state))
    wait_until(lambda: False, HOLD_LIMIT, interval=0.5, describe="someone to end this run")
