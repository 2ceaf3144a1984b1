"""Reading and acting on top-level windows through the X tools (xdotool, xprop, xwininfo, wmctrl)."""

import re
import subprocess
from dataclasses import dataclass

from Xlib import X
from Xlib import display as xlib_display
from Xlib.protocol import event as xlib_event

from . import processes

# xdotool walks every window on the screen; one destroyed during the walk makes Xlib abort it with
# a BadWindow error and no output, which would read as "no windows".
SEARCH_ATTEMPTS = 5


@dataclass(frozen=True)
class Rect:
    x: int
    y: int
    width: int
    height: int

    @property
    def centre(self):
        return self.x + self.width // 2, self.y + self.height // 2

    def inset(self, margin):
        return Rect(self.x + margin, self.y + margin, self.width - 2 * margin,
                    self.height - 2 * margin)


def managed_windows(display):
    """Client windows the window manager manages (_NET_CLIENT_LIST), in mapping order."""
    out = display.run("xprop", "-root", "_NET_CLIENT_LIST", check=False)
    return [int(w, 16) for w in re.findall(r"0x[0-9a-fA-F]+", out)]


def windows_of_pid(display, pid):
    """The managed, visible top-level windows of a process.

    `xdotool search --pid` alone also finds GTK's hidden leader window and, during a drag, the
    override-redirect drag icon; only windows openbox manages are real top-levels.
    """
    for _attempt in range(SEARCH_ATTEMPTS):
        result = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(pid)],
                                env=processes.base_environment() | display.env,
                                capture_output=True, text=True, timeout=10)
        if "X Error" not in result.stderr:
            break
    candidates = {int(w) for w in result.stdout.split()}
    return [w for w in managed_windows(display) if w in candidates]


def toplevels_named(display, pid, title):
    """A process's windows of this exact title, whether mapped and managed or not yet."""
    out = display.run("xdotool", "search", "--all", "--pid", str(pid), "--name", f"^{re.escape(title)}$",
                      check=False)
    # xdotool matches names without regard to case, and GTK's hidden leader window bears the
    # application's name, which may be the title itself: it is left out by what it is, the
    # window that leads itself.
    return [int(w) for w in out.split()
            if window_title(display, int(w)) == title and not is_client_leader(display, int(w))]


def is_client_leader(display, wid):
    """Whether the window is its client's leader (ICCCM's WM_CLIENT_LEADER naming itself): GDK's
    hidden window that stands for the program, never one it shows."""
    out = display.run("xprop", "-id", str(wid), "-notype", "WM_CLIENT_LEADER", check=False)
    match = re.search(r"window id # (0x[0-9a-fA-F]+)", out)
    return match is not None and int(match.group(1), 16) == wid


def window_title(display, wid):
    """_NET_WM_NAME, or WM_NAME for a client that sets only that; None when it has neither."""
    for atom in ("_NET_WM_NAME", "WM_NAME"):
        out = display.run("xprop", "-id", str(wid), "-notype", atom, check=False)
        match = re.match(rf'{atom} = "(.*)"\s*$', out, re.S)
        if match:
            return re.sub(r'\\(.)', r'\1', match.group(1))
    return None


def wm_class(display, wid):
    """WM_CLASS as (instance, class), or None when the window has none."""
    out = display.run("xprop", "-id", str(wid), "-notype", "WM_CLASS", check=False)
    match = re.fullmatch(r'WM_CLASS = "((?:[^"\\]|\\.)*)", "((?:[^"\\]|\\.)*)"\s*', out)
    return (match.group(1), match.group(2)) if match else None


def client_geometry(display, wid):
    """The client area (without the frame) in root coordinates, from xwininfo."""
    out = display.run("xwininfo", "-id", str(wid))
    fields = dict(re.findall(r"^\s*(Absolute upper-left X|Absolute upper-left Y|Width|Height):"
                             r"\s*(-?\d+)", out, re.M))
    return Rect(int(fields["Absolute upper-left X"]), int(fields["Absolute upper-left Y"]),
                int(fields["Width"]), int(fields["Height"]))


def frame_extents(display, wid):
    """(left, right, top, bottom) of the window manager's frame, or None before it is framed."""
    out = display.run("xprop", "-id", str(wid), "_NET_FRAME_EXTENTS", check=False)
    numbers = re.findall(r"\d+", out.partition("=")[2])
    return tuple(int(n) for n in numbers) if len(numbers) == 4 else None


def is_viewable(display, wid):
    out = display.run("xwininfo", "-id", str(wid), check=False)
    return "Map State: IsViewable" in out


def close_window(display, wid):
    """Asks the window to close the way a user's close button does (_NET_CLOSE_WINDOW)."""
    display.run("wmctrl", "-i", "-c", hex(wid))


def send_delete_request(display, wid):
    """Sends the client the WM_DELETE_WINDOW message that a window manager sends on a close request,
    straight to the window: it arrives also while no window manager manages the window."""
    connection = xlib_display.Display(display.name)
    try:
        window = connection.create_resource_object("window", wid)
        message = xlib_event.ClientMessage(
            window=window, client_type=connection.intern_atom("WM_PROTOCOLS"),
            data=(32, [connection.intern_atom("WM_DELETE_WINDOW"), X.CurrentTime, 0, 0, 0]))
        window.send_event(message, event_mask=X.NoEventMask)
        connection.sync()
    finally:
        connection.close()
