"""A desktop to run the programs in: Xvfb + openbox when there is no display, and a session bus.

Without a session bus, GTK and Chromium try D-Bus autolaunch, which leaves a stray dbus-daemon
behind after each run and costs each program differently; a real desktop always has one.
"""

import os
import select
import subprocess
import time

SCREEN = "3840x2160x24"  # the default 1280x1024 screen would make openbox shrink the windows


def read_line(stream, timeout, what):
    deadline = time.monotonic() + timeout
    buf = b""
    while b"\n" not in buf:
        left = deadline - time.monotonic()
        if left <= 0 or not select.select([stream], [], [], left)[0]:
            raise RuntimeError(f"{what} did not start within {timeout} s")
        chunk = os.read(stream.fileno(), 4096)
        if not chunk:
            raise RuntimeError(f"{what} exited before it was ready")
        buf += chunk
    return buf.split(b"\n", 1)[0].decode().strip()


class Desktop:
    """Context manager; `env` holds DISPLAY and DBUS_SESSION_BUS_ADDRESS for the programs."""

    def __init__(self, work_dir):
        self.work_dir = work_dir
        self.env = {}
        self.started = []  # (name, Popen), stopped in reverse order
        self.description = []

    def __enter__(self):
        try:
            if os.environ.get("DBUS_SESSION_BUS_ADDRESS"):
                self.env["DBUS_SESSION_BUS_ADDRESS"] = os.environ["DBUS_SESSION_BUS_ADDRESS"]
                self.description.append("existing session bus")
            else:
                self._start_bus()
            if os.environ.get("DISPLAY"):
                self.env["DISPLAY"] = os.environ["DISPLAY"]
                self.description.append(f"existing display {self.env['DISPLAY']}")
            else:
                self._start_x()
        except BaseException:
            self.__exit__(None, None, None)
            raise
        return self

    def _start_x(self):
        read_fd, write_fd = os.pipe()
        xvfb = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_fd), "-screen", "0", SCREEN, "-nolisten", "tcp"],
            pass_fds=[write_fd], stdout=subprocess.DEVNULL, stderr=self._log("xvfb"))
        os.close(write_fd)
        self.started.append(("Xvfb", xvfb))
        with os.fdopen(read_fd, "rb") as reader:
            display = ":" + read_line(reader, 30, "Xvfb")
        self.env["DISPLAY"] = display
        self.description.append(f"Xvfb {display} -screen 0 {SCREEN}")
        # openbox runs its --startup command once it manages the screen; windows mapped before
        # that would be placed and sized by nobody.
        marker = os.path.join(self.work_dir, "openbox-ready")
        env = dict(os.environ, **self.env)
        openbox = subprocess.Popen(["openbox", "--startup", f"touch {marker}"], env=env,
                                   stdout=subprocess.DEVNULL, stderr=self._log("openbox"))
        self.started.append(("openbox", openbox))
        deadline = time.monotonic() + 30
        while not os.path.exists(marker):
            if openbox.poll() is not None or time.monotonic() > deadline:
                raise RuntimeError("openbox did not start")
            time.sleep(0.05)
        self.description.append("openbox")

    def _start_bus(self):
        bus = subprocess.Popen(
            ["dbus-daemon", "--session", "--nofork", "--nopidfile", "--print-address=1"],
            stdout=subprocess.PIPE, stderr=self._log("dbus"))
        self.started.append(("dbus-daemon", bus))
        self.env["DBUS_SESSION_BUS_ADDRESS"] = read_line(bus.stdout, 30, "dbus-daemon")
        self.description.append("own session bus (dbus-daemon --session)")

    def pids(self):
        return [proc.pid for _, proc in self.started]

    def _log(self, name):
        return open(os.path.join(self.work_dir, f"{name}.log"), "wb")

    def __exit__(self, *exc):
        for _, proc in reversed(self.started):
            if proc.poll() is None:
                proc.terminate()
                try:
                    proc.wait(5)
                except subprocess.TimeoutExpired:
                    proc.kill()
                    proc.wait()
        self.started.clear()
        return False
