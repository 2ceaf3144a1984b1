"""The window-state file of a profile, and the placement of a window as the X server holds it."""

import json
import re

from . import xwindows
from .waiting import wait_until

IDENTIFIER = "com.quorvex.tallygrove"
FILE_NAME = ".window-state.json"
FIELDS = ("width", "height", "x", "y", "prev_x", "prev_y", "maximized", "visible", "decorated",
          "fullscreen")
SETTLE_TIMEOUT = 15.0


def state_file(profile):
    return profile.config_home / IDENTIFIER / FILE_NAME


def record(width, height, x, y, prev_x=None, prev_y=None, *, maximized=False, visible=True,
           decorated=True, fullscreen=False):
    """A record with its ten fields in the file's order."""
    return {"width": width, "height": height, "x": x, "y": y,
            "prev_x": x if prev_x is None else prev_x, "prev_y": y if prev_y is None else prev_y,
            "maximized": maximized, "visible": visible, "decorated": decorated,
            "fullscreen": fullscreen}


def written_form(table):
    """The file's bytes as the program writes them: two-space indentation, no final line feed."""
    return json.dumps(table, indent=2) if table else "{}"


def store(profile, table, *, text=None):
    path = state_file(profile)
    path.parent.mkdir(parents=True, exist_ok=True)
    path.write_text(written_form(table) if text is None else text)
    return path


def load(profile):
    return json.loads(state_file(profile).read_text())


def outer_position(display, wid):
    """The frame's top-left corner: the client's origin less the frame the window manager drew."""
    client = xwindows.client_geometry(display, wid)
    extents = xwindows.frame_extents(display, wid) or (0, 0, 0, 0)
    return client.x - extents[0], client.y - extents[2]


def net_wm_state(display, wid):
    out = display.run("xprop", "-id", str(wid), "_NET_WM_STATE", check=False)
    return set(re.findall(r"_NET_WM_STATE_[A-Z_]+", out))


def is_maximized(display, wid):
    return {"_NET_WM_STATE_MAXIMIZED_VERT", "_NET_WM_STATE_MAXIMIZED_HORZ"} <= net_wm_state(display, wid)


def is_fullscreen(display, wid):
    return "_NET_WM_STATE_FULLSCREEN" in net_wm_state(display, wid)


def placement(display, wid):
    """(outer x, outer y, inner width, inner height) in physical pixels."""
    client = xwindows.client_geometry(display, wid)
    x, y = outer_position(display, wid)
    return x, y, client.width, client.height


def wait_placement(display, wid, expected, timeout=SETTLE_TIMEOUT):
    """Waits until the window stands at expected = (x, y, width, height)."""
    return wait_until(lambda: placement(display, wid) == tuple(expected), timeout,
                      describe=lambda: f"placement {expected}, now {placement(display, wid)}")


def wait_state(display, wid, check, name, timeout=SETTLE_TIMEOUT):
    wait_until(lambda: check(display, wid), timeout,
               describe=lambda: f"the window {name}, state now {net_wm_state(display, wid)}")
