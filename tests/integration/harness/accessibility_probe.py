#!/usr/bin/python3
"""Asks AT-SPI, on the session bus of its environment, about the program whose process id it is
given, and prints the answer as one JSON line:

  focus PID         the object with the keyboard focus: {"role", "name"}, or null
  buttons PID       every push button on screen: [{"name", "x", "y", "width", "height"}]
  press PID NAME    does the default action of the push button named NAME on screen
"""

import json
import sys

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402

# Deep enough for GTK's nesting; the engine's page stays out of the walk.
MAX_DEPTH = 40
PAGE_ROLE = "scroll pane"


def application_of(pid):
    desktop = Atspi.get_desktop(0)
    for index in range(desktop.get_child_count()):
        application = desktop.get_child_at_index(index)
        if application is not None and application.get_process_id() == pid:
            return application
    return None


def walk(node, depth=0):
    """Every object under node, the page's own tree left out."""
    yield node
    if depth >= MAX_DEPTH or node.get_role_name() == PAGE_ROLE:
        return
    for index in range(node.get_child_count()):
        child = node.get_child_at_index(index)
        if child is not None:
            yield from walk(child, depth + 1)


def showing_buttons(application):
    for node in walk(application):
        if node.get_role_name() == "push button" and node.get_state_set().contains(Atspi.StateType.SHOWING):
            yield node


def focus(application):
    for node in walk(application):
        if node.get_state_set().contains(Atspi.StateType.FOCUSED):
            return {"role": node.get_role_name(), "name": node.get_name()}
    return None


def buttons(application):
    found = []
    for node in showing_buttons(application):
        box = node.get_extents(Atspi.CoordType.SCREEN)
        found.append({"name": node.get_name(), "x": box.x, "y": box.y, "width": box.width,
                      "height": box.height})
    return found


def press(application, name):
    for node in showing_buttons(application):
        if node.get_name() == name:
            return node.do_action(0)
    return False


def main():
    command, pid = sys.argv[1], int(sys.argv[2])
    application = application_of(pid)
    if application is None:
        answer = None
    elif command == "focus":
        answer = focus(application)
    elif command == "buttons":
        answer = buttons(application)
    elif command == "press":
        answer = press(application, sys.argv[3])
    else:
        raise SystemExit(f"unknown command {command}")
    print(json.dumps({"application": application is not None, "answer": answer}))
    return 0


if __name__ == "__main__":
    sys.exit(main())
