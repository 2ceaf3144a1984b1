"""A desktop session with several real monitors: Xorg with the dummy driver (root only), a session
bus and openbox. Xvfb has a single output, so GDK sees one monitor there whatever the screen."""

import contextlib
import os
import subprocess

from . import display as xvfb_display
from . import processes
from .waiting import wait_until

MONITOR_MODE = ("1920x1080", "173.00 1920 2048 2248 2576 1080 1083 1088 1120 -hsync +vsync")

CONFIG = """
Section "Device"
    Identifier "dummy-card"
    Driver "dummy"
    VideoRam 256000
EndSection

Section "Monitor"
    Identifier "dummy-monitor"
    HorizSync 5.0 - 1000.0
    VertRefresh 5.0 - 200.0
    Modeline "{name}" {timings}
EndSection

Section "Screen"
    Identifier "dummy-screen"
    Device "dummy-card"
    Monitor "dummy-monitor"
    DefaultDepth 24
    SubSection "Display"
        Depth 24
        Modes "{name}"
        Virtual 3840 1080
    EndSubSection
EndSection

Section "ServerFlags"
    Option "AutoAddDevices" "false"
    Option "DontVTSwitch" "true"
EndSection
"""


def available():
    """Why a dummy-driver session cannot run here, or None when it can."""
    if os.geteuid() != 0:
        return "Xorg with the dummy driver needs root"
    if not os.path.exists("/usr/lib/xorg/modules/drivers/dummy_drv.so"):
        return "the dummy driver is not installed (xserver-xorg-video-dummy)"
    return None


class DummyDisplay(xvfb_display.XDisplay):
    def second_monitor_on(self):
        """DUMMY1 right of DUMMY0, with the same mode; GDK programs started next see two monitors."""
        name, timings = MONITOR_MODE
        mode = f"second-{name}"
        self.run("xrandr", "--newmode", mode, *timings.split(), check=False)
        self.run("xrandr", "--addmode", "DUMMY1", mode)
        self.run("xrandr", "--output", "DUMMY1", "--mode", mode, "--right-of", "DUMMY0")
        self.run("xrandr", "-q")
        wait_until(lambda: len(self.monitors()) == 2, 10, describe="xrandr to list two monitors")

    def second_monitor_off(self):
        self.run("xrandr", "--output", "DUMMY1", "--off")
        self.run("xrandr", "-q")
        wait_until(lambda: len(self.monitors()) == 1, 10, describe="xrandr to list one monitor")

    def monitors(self):
        """[(x, y, width, height)] of the active monitors, from xrandr --listactivemonitors."""
        found = []
        for line in self.run("xrandr", "--listactivemonitors").splitlines()[1:]:
            geometry = line.split()[2]  # e.g. 1920/508x1080/286+1920+0
            size, x, y = geometry.split("+")
            width, height = (int(part.split("/")[0]) for part in size.split("x"))
            found.append((int(x), int(y), width, height))
        return found


def _start_xorg(workdir):
    name, timings = MONITOR_MODE
    config = workdir / "xorg.conf"
    config.write_text(CONFIG.format(name=name, timings=timings))
    read_fd, write_fd = os.pipe()
    try:
        process = processes.spawn(
            ["Xorg", "-displayfd", str(write_fd), "-config", str(config), "-noreset",
             "-nolisten", "tcp", "-logfile", str(workdir / "xorg.log"), "-novtswitch", "-sharevts"],
            env=processes.base_environment(), stderr=workdir / "xorg.stderr",
            pass_fds=(write_fd,))
    finally:
        os.close(write_fd)
    try:
        display_name = xvfb_display._read_display_number(read_fd, process, xvfb_display.START_TIMEOUT)
    except BaseException:
        processes.stop(process)
        raise
    finally:
        os.close(read_fd)
    return process, display_name


@contextlib.contextmanager
def running_dummy_display(workdir):
    """Yields a DummyDisplay (one monitor, DUMMY0 at 1920x1080) with a session bus and openbox."""
    workdir.mkdir(parents=True, exist_ok=True)
    started = []
    try:
        xorg, name = _start_xorg(workdir)
        started.append(xorg)
        display = DummyDisplay(name, workdir)
        display.processes = started
        wait_until(lambda: display.run("xdpyinfo", check=False), xvfb_display.START_TIMEOUT,
                   describe=f"Xorg on {name} to answer xdpyinfo")
        bus, display.bus_address = xvfb_display._start_session_bus(workdir)
        started.append(bus)
        started.append(xvfb_display._start_openbox(display))
        yield display
    finally:
        xvfb_display._stop_all(started)
