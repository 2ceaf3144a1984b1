#!/usr/bin/python3
"""The desktop's file manager for one test: owns org.freedesktop.FileManager1 on the session bus it
is given (DBUS_SESSION_BUS_ADDRESS) and writes each call it gets as one JSON line
({"method", "uris", "startup_id"}) to the file named first. Prints "ready" once it owns the name."""

import json
import sys

from bus_services import serve

NAME = "org.freedesktop.FileManager1"
PATH = "/org/freedesktop/FileManager1"
INTERFACE = """
<node>
  <interface name="org.freedesktop.FileManager1">
    <method name="ShowFolders"><arg type="as" direction="in"/><arg type="s" direction="in"/></method>
    <method name="ShowItems"><arg type="as" direction="in"/><arg type="s" direction="in"/></method>
    <method name="ShowItemProperties"><arg type="as" direction="in"/><arg type="s" direction="in"/></method>
  </interface>
</node>
"""


def main():
    log = open(sys.argv[1], "a", encoding="utf-8")

    def on_call(method, parameters, invocation):
        uris, startup_id = parameters.unpack()
        log.write(json.dumps({"method": method, "uris": uris, "startup_id": startup_id}) + "\n")
        log.flush()
        invocation.return_value(None)

    return serve(NAME, PATH, INTERFACE, on_call)


if __name__ == "__main__":
    sys.exit(main())
