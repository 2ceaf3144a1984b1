"""A private desktop session for one test: an X server (Xvfb), a window manager (openbox) and a
D-Bus session bus."""

import contextlib
import os
import selectors
import signal
import subprocess
import time

from . import processes
from .waiting import wait_until

# A smaller screen makes openbox shrink large windows (and far more at GDK_SCALE=2).
SCREEN = "3840x2160x24"
START_TIMEOUT = 15.0


class XDisplay:
    def __init__(self, name, workdir):
        self.name = name
        self.workdir = workdir
        self.bus_address = None
        self.processes = []  # Xvfb, the session bus and openbox, as they start.
        self.window_manager = None

    @property
    def env(self):
        """What a program needs to join this session."""
        env = {"DISPLAY": self.name}
        if self.bus_address:
            env["DBUS_SESSION_BUS_ADDRESS"] = self.bus_address
        return env

    def run(self, *argv, check=True, timeout=10.0, text_output=True):
        """Runs an X client against this display and returns its stdout (bytes if not text_output)."""
        env = processes.base_environment() | self.env
        result = subprocess.run([str(a) for a in argv], env=env, capture_output=True,
                                text=text_output, timeout=timeout)
        if check and result.returncode != 0:
            stderr = result.stderr if text_output else result.stderr.decode(errors="replace")
            raise AssertionError(
                f"{' '.join(map(str, argv))} exited {result.returncode}: {stderr.strip()}"
            )
        return result.stdout

    def screen_size(self):
        for line in self.run("xdpyinfo").splitlines():
            if line.strip().startswith("dimensions:"):
                width, height = line.split()[1].split("x")
                return int(width), int(height)
        raise AssertionError("xdpyinfo printed no screen dimensions")

    def window_manager_running(self):
        out = self.run("xprop", "-root", "_NET_SUPPORTING_WM_CHECK", check=False)
        return "window id #" in out

    @contextlib.contextmanager
    def window_manager_paused(self):
        """Holds the window manager stopped: a window's map request waits unanswered, as with a
        window manager that is slow to manage it. It goes on afterwards, requests queued and all."""
        os.kill(self.window_manager.pid, signal.SIGSTOP)
        try:
            yield
        finally:
            os.kill(self.window_manager.pid, signal.SIGCONT)


def _read_display_number(fd, process, timeout):
    """Xvfb picks a free display itself (-displayfd) and writes its number once it accepts clients,
    which avoids racing other tests for a number."""
    data = b""
    with selectors.DefaultSelector() as selector:
        selector.register(fd, selectors.EVENT_READ)
        deadline = time.monotonic() + timeout
        while not data.endswith(b"\n"):
            remaining = deadline - time.monotonic()
            if remaining <= 0 or not selector.select(remaining):
                raise AssertionError("Xvfb did not report a display number in time")
            chunk = os.read(fd, 64)
            if not chunk:
                raise AssertionError(f"Xvfb exited early with status {process.wait()}")
            data += chunk
    return ":" + data.decode().strip()


def _start_xvfb(workdir):
    read_fd, write_fd = os.pipe()
    try:
        process = processes.spawn(
            ["Xvfb", "-displayfd", str(write_fd), "-screen", "0", SCREEN, "-nolisten", "tcp",
             "-noreset"],
            env=processes.base_environment(), stderr=workdir / "xvfb.log", pass_fds=(write_fd,),
        )
    finally:
        os.close(write_fd)
    try:
        name = _read_display_number(read_fd, process, START_TIMEOUT)
    except BaseException:
        processes.stop(process)
        raise
    finally:
        os.close(read_fd)
    return process, name


def _start_openbox(display):
    home = display.workdir / "openbox-home"
    home.mkdir()
    env = processes.base_environment() | display.env | {
        "HOME": str(home),
        "XDG_CONFIG_HOME": str(home / "config"),
        "XDG_CACHE_HOME": str(home / "cache"),
        "XDG_DATA_HOME": str(home / "data"),
    }
    process = processes.spawn(["openbox", "--sm-disable"], env=env,
                              stderr=display.workdir / "openbox.log")
    wait_until(lambda: process.poll() is not None or display.window_manager_running(),
               START_TIMEOUT, describe="openbox to set _NET_SUPPORTING_WM_CHECK")
    if process.poll() is not None:
        log = (display.workdir / "openbox.log").read_text()
        raise AssertionError(f"openbox exited with {process.returncode}: {log}")
    return process


# A session bus that lists no service folders starts no service on demand, the accessibility bus
# among them: the libraries then log warnings of their own, as on a minimal system without
# at-spi2-core. TALLYGROVE_TEST_SESSION_BUS=without-services gives every test's display such a bus.
BUS_WITHOUT_SERVICES = """<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:tmpdir=/tmp</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
"""


def _bus_services():
    return os.environ.get("TALLYGROVE_TEST_SESSION_BUS", "with-services")


def _start_session_bus(workdir, services=None):
    """Without a session bus GLib autolaunches one per program, and those daemons outlive the test
    (they leave its process group); this one is ours to stop. services is "with-services" (the
    system's session bus configuration) or "without-services"; by default the environment says."""
    services = services or _bus_services()
    if services == "with-services":
        configuration = ["--session"]
    elif services == "without-services":
        config_file = workdir / "bus-without-services.conf"
        config_file.write_text(BUS_WITHOUT_SERVICES)
        configuration = [f"--config-file={config_file}"]
    else:
        raise AssertionError(f"session bus {services!r}: expected with-services or without-services")
    process = processes.spawn(["dbus-daemon", *configuration, "--nofork", "--print-address"],
                              env=processes.base_environment(), stdout=subprocess.PIPE,
                              stderr=workdir / "dbus.log")
    address = processes.read_line(process, START_TIMEOUT)
    if not address:
        processes.stop(process)
        raise AssertionError(f"dbus-daemon gave no address: {(workdir / 'dbus.log').read_text()}")
    return process, address


def _stop_all(started):
    for process in reversed(started):
        processes.stop(process)
        if process.stdout:
            process.stdout.close()


@contextlib.contextmanager
def running_session_bus(workdir, services=None):
    """Yields (process, address) of a session bus of its own, for a display that has none or for a
    program that is to meet another kind (services as for _start_session_bus)."""
    workdir.mkdir(parents=True, exist_ok=True)
    bus, address = _start_session_bus(workdir, services)
    try:
        yield bus, address
    finally:
        _stop_all([bus])


@contextlib.contextmanager
def running_display(workdir):
    """Yields an XDisplay with a session bus and openbox managing it; stops all three afterwards."""
    workdir.mkdir(parents=True, exist_ok=True)
    started = []
    try:
        xvfb, name = _start_xvfb(workdir)
        started.append(xvfb)
        display = XDisplay(name, workdir)
        display.processes = started
        wait_until(lambda: display.run("xdpyinfo", check=False), START_TIMEOUT,
                   describe=f"Xvfb on {name} to answer xdpyinfo")
        bus, display.bus_address = _start_session_bus(workdir)
        started.append(bus)
        display.window_manager = _start_openbox(display)
        started.append(display.window_manager)
        yield display
    finally:
        _stop_all(started)
