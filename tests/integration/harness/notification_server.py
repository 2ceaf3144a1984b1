#!/usr/bin/python3
"""A desktop notification service for one test: owns org.freedesktop.Notifications on the session
bus it is given (DBUS_SESSION_BUS_ADDRESS) and writes each notification it gets as one JSON line.
Prints "ready" once it owns the name."""

import itertools
import json
import sys

import gi

from bus_services import serve

gi.require_version("GLib", "2.0")
from gi.repository import GLib  # noqa: E402

NAME = "org.freedesktop.Notifications"
PATH = "/org/freedesktop/Notifications"
INTERFACE = """
<node>
  <interface name="org.freedesktop.Notifications">
    <method name="GetCapabilities"><arg type="as" direction="out"/></method>
    <method name="Notify">
      <arg type="s" direction="in"/><arg type="u" direction="in"/><arg type="s" direction="in"/>
      <arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="as" direction="in"/>
      <arg type="a{sv}" direction="in"/><arg type="i" direction="in"/><arg type="u" direction="out"/>
    </method>
    <method name="CloseNotification"><arg type="u" direction="in"/></method>
    <method name="GetServerInformation">
      <arg type="s" direction="out"/><arg type="s" direction="out"/>
      <arg type="s" direction="out"/><arg type="s" direction="out"/>
    </method>
    <signal name="NotificationClosed"><arg type="u"/><arg type="u"/></signal>
    <signal name="ActionInvoked"><arg type="u"/><arg type="s"/></signal>
  </interface>
</node>
"""


def main():
    log = open(sys.argv[1], "a", encoding="utf-8")
    ids = itertools.count(1)

    def on_call(method, parameters, invocation):
        if method == "GetCapabilities":
            invocation.return_value(GLib.Variant("(as)", (["body", "actions"],)))
        elif method == "GetServerInformation":
            invocation.return_value(GLib.Variant("(ssss)", ("test-notifications", "tallygrove", "1", "1.2")))
        elif method == "CloseNotification":
            invocation.return_value(None)
        elif method == "Notify":
            app_name, _, icon, summary, body, actions, hints, _ = parameters.unpack()
            number = next(ids)
            log.write(json.dumps({"id": number, "app_name": app_name, "app_icon": icon, "summary": summary,
                                  "body": body, "actions": actions,
                                  "desktop_entry": hints.get("desktop-entry")}) + "\n")
            log.flush()
            invocation.return_value(GLib.Variant("(u)", (number,)))

    return serve(NAME, PATH, INTERFACE, on_call)


if __name__ == "__main__":
    sys.exit(main())
