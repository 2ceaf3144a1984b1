"""Desktop services of a test's own, on the test's session bus: a script that owns a well-known
name and writes what it is asked as JSON lines (serve(), run in the service's process), and the
test's side that starts it and reads the lines back (running_service())."""

import contextlib
import json
import subprocess
import sys

READY_TIMEOUT = 15


def serve(name, path, interface_xml, on_call):
    """Owns name on the session bus of the environment, with one object at path, and calls
    on_call(method, parameters, invocation) for each call; prints "ready" once it owns the name.
    Returns only when the name is lost."""
    import gi

    gi.require_version("Gio", "2.0")
    from gi.repository import Gio, GLib

    loop = GLib.MainLoop()

    def on_bus(connection, _name):
        info = Gio.DBusNodeInfo.new_for_xml(interface_xml)
        connection.register_object(
            path, info.interfaces[0],
            lambda _c, _s, _p, _i, method, parameters, invocation: on_call(method, parameters, invocation),
            None, None)

    def on_name(_connection, _name):
        print("ready", flush=True)

    def on_lost(_connection, lost):
        print(f"could not own {lost}", file=sys.stderr, flush=True)
        loop.quit()

    Gio.bus_own_name(Gio.BusType.SESSION, name, Gio.BusNameOwnerFlags.NONE, on_bus, on_name, on_lost)
    loop.run()
    return 1


def read_lines(log_path):
    """The JSON lines the service has written so far."""
    try:
        return [json.loads(line) for line in log_path.read_text().splitlines() if line]
    except FileNotFoundError:
        return []


@contextlib.contextmanager
def running_service(script, display, workdir, log_name):
    """Starts script (given its log's path) on the display's session bus, waits for its "ready" and
    yields the log's path; stops it afterwards."""
    # Here, so that a service's script can import this module without its package.
    from . import processes

    log_path = workdir / log_name
    stderr = workdir / f"{log_name}.stderr.txt"
    process = processes.spawn(["/usr/bin/python3", script, log_path],
                              env=processes.base_environment() | display.env, stdout=subprocess.PIPE,
                              stderr=stderr)
    try:
        ready = processes.read_line(process, READY_TIMEOUT)
        assert ready == "ready", (ready, stderr.read_text())
        yield log_path
    finally:
        processes.stop(process)
        process.stdout.close()
