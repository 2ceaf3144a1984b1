"""What a page can and cannot reach of the bridge: a page that replaces every function a bridge in
its own world would call sees no key pass through them, and no engine global appears; a page's
drag region neither moves nor maximizes the window unless the grant allows it."""

import pytest

from harness import window_state as ws
from harness import xwindows
from harness.standin import event_is
from harness.waiting import wait_until


@pytest.mark.standin_options("--root-page", "bridge-keyless.html")
def test_no_key_passes_through_the_pages_world(launch, build_config, standin):
    program = launch(build_config.binary("program"))
    program.wait_window()
    report = standin.wait_for_report(event_is("keyless"), context=program.diagnostics)["client"]
    answers = [(a["channel"], a["outcome"], a["value"]) for a in report["answers"]]
    # Every channel was really used, and answered.
    assert answers == [
        ("message", "rejected", "Command greet not found"),
        ("protocol", "rejected", "Command greet not found"),
        ("binary", "rejected", "Command greet not found"),
        ("message", "rejected", "Command plugin:window|set_title not allowed by ACL"),
    ]
    # Nothing of the bridge ran through the page's functions while it worked...
    assert report["seen"] == []
    # ...and the page offers the engine's message handlers no way in.
    assert report["webkit_touched"] is False
    assert report["webkit_present"] is False



def press_drag_region(display, wid, ready):
    """Presses in the middle of the drag region, drags the pointer by (200, 150), lets go."""
    client = xwindows.client_geometry(display, wid)
    x = client.x + client.width // 2
    y = client.y + int((ready["top"] + ready["bottom"]) / 2 * ready["devicePixelRatio"])
    display.run("xdotool", "mousemove", str(x), str(y))
    display.run("xdotool", "mousedown", "1")
    for step in range(1, 11):
        display.run("xdotool", "mousemove", str(x + 20 * step), str(y + 15 * step))
    return x + 200, y + 150


def release(display):
    display.run("xdotool", "mouseup", "1")


def double_click(display, x, y):
    display.run("xdotool", "mousemove", str(x), str(y), "click", "--repeat", "2", "--delay", "80", "1")


def ready_page(launch, binary, standin):
    program = launch(binary)
    wid = program.wait_window()
    ready = standin.wait_for_report(event_is("drag-ready"), context=program.diagnostics)["client"]
    return program, wid, ready


@pytest.mark.standin_options("--root-page", "drag-region.html")
def test_drag_region_neither_moves_nor_maximizes(launch, build_config, standin, display):
    program, wid, ready = ready_page(launch, build_config.binary("program"), standin)
    before = ws.placement(display, wid)
    since = standin.mark()
    x, y = press_drag_region(display, wid, ready)
    release(display)
    # The bridge answers in order: once the request sent after the press is answered, the press's
    # own request has been refused.
    settled = standin.wait_for_report(event_is("drag-settled"), since=since, context=program.diagnostics)
    assert settled["client"]["text"] == "Command greet not found"
    assert ws.placement(display, wid) == before
    since = standin.mark()
    double_click(display, x - 200, y - 150)
    standin.wait_for_report(event_is("drag-settled", presses=3), since=since, context=program.diagnostics)
    assert not ws.is_maximized(display, wid)
    assert ws.placement(display, wid) == before


@pytest.mark.standin_options("--root-page", "drag-region.html")
def test_drag_region_moves_and_maximizes_when_granted(launch, build_config, standin, display):
    program, wid, ready = ready_page(launch, build_config.binary("program_permissive"), standin)
    before = ws.outer_position(display, wid)
    x, y = press_drag_region(display, wid, ready)
    try:
        wait_until(lambda: ws.outer_position(display, wid) != before, 10,
                   describe=lambda: f"a move from {before}, now {ws.outer_position(display, wid)}")
    finally:
        release(display)
    moved = ws.outer_position(display, wid)
    assert moved[0] > before[0] and moved[1] > before[1]
    client = xwindows.client_geometry(display, wid)
    double_click(display, client.x + client.width // 2, client.y + 20)
    ws.wait_state(display, wid, ws.is_maximized, "maximized")
