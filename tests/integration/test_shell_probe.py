"""Our shell, driven through a program with a definition of its own and two extensions that record
every notification: the window follows its definition, windows whose create flag is off are not
created, and every extension hears start-up, creation, moves, resizes and drags, in order."""

import re

import pytest

from harness.drag import drag, start_drag_source
from harness.waiting import wait_until
from harness import xwindows


def start_probe(launch, build_config, tmp_path, env=None):
    log = tmp_path / "probe.log"
    probe = launch(build_config.binary("shell_probe"), env={"TALLYGROVE_PROBE_LOG": str(log), **(env or {})})
    wid = probe.wait_window()
    # Each extension's query comes from a thread of its own, so either answer may come first.
    wait_until(lambda: log.exists() and all(f"{name} thread-query" in log.read_text()
                                            for name in ("first", "second")), 10,
               describe=lambda: f"the probe's first notifications; {probe.diagnostics()}")
    return probe, wid, log


def records(log, name="first"):
    """The notifications one extension recorded, without its name."""
    prefix = name + " "
    return [line[len(prefix):] for line in log.read_text().splitlines() if line.startswith(prefix)]


@pytest.mark.parametrize("scale", [1, 2])
def test_window_follows_its_definition(launch, build_config, standin, tmp_path, scale):
    probe, wid, log = start_probe(launch, build_config, tmp_path, env={"GDK_SCALE": str(scale)})
    assert probe.title(wid) == "Shell Probe"
    assert probe.client_size(wid) == (700 * scale, 500 * scale)
    # Only the window whose create flag is on exists.
    assert [probe.title(w) for w in probe.windows()] == ["Shell Probe"]
    assert not any("dormant" in line for line in log.read_text().splitlines())
    # Its minimum size comes from the definition too.
    probe.display.run("xdotool", "windowsize", wid, 100, 100)
    wait_until(lambda: probe.client_size(wid) == (400 * scale, 300 * scale), 10,
               describe=lambda: f"the minimum size, now {probe.client_size(wid)}")


def notifications(log):
    """(extension, kind, rest) of every line, without the answers of the threads' queries: those
    come from threads of their own, in any order."""
    lines = [line.split(" ", 2) + [""] for line in log.read_text().splitlines()]
    return [(name, kind, rest) for name, kind, rest, *_ in lines if not kind.startswith("thread-query")]


def test_extensions_hear_every_notification_in_registration_order(launch, build_config, standin, tmp_path):
    _probe, _wid, log = start_probe(launch, build_config, tmp_path)
    for name in ("first", "second"):
        own = records(log, name)
        assert own[:1] == ["initialize windows=0"], own
        assert own[1].startswith("created probe size=700x500 "), own
        # A query from another thread was carried to the loop thread and answered.
        assert "thread-query probe 700x500" in own, own

    # Every notification reaches the first extension, then the second: the log alternates. The
    # window manager may still be acting, so a pair can be half written when the log is read.
    def alternating():
        seen = notifications(log)
        in_turn = [n[0] for n in seen] == ["first", "second"] * (len(seen) // 2)
        return seen if len(seen) % 2 == 0 and in_turn else None

    seen = wait_until(alternating, 10,
                      describe=lambda: f"first and second in turn: {notifications(log)}")
    for earlier, later in zip(seen[0::2], seen[1::2], strict=True):
        # What an extension reads back may change as the window manager acts, the kind may not.
        assert (earlier[1], earlier[2].split(" ", 1)[0]) == (later[1], later[2].split(" ", 1)[0]), seen
    assert [n[1] for n in seen[:4]] == ["initialize", "initialize", "created", "created"], seen


def outer_position(display, wid):
    client = xwindows.client_geometry(display, wid)
    left, _right, top, _bottom = xwindows.frame_extents(display, wid)
    return client.x - left, client.y - top


@pytest.mark.parametrize("scale", [1, 2])
def test_moves_and_resizes_are_reported_in_physical_pixels(launch, build_config, standin, tmp_path, scale):
    probe, wid, log = start_probe(launch, build_config, tmp_path, env={"GDK_SCALE": str(scale)})
    display = probe.display
    display.run("xdotool", "windowmove", wid, 300, 200)
    wait_until(lambda: f"moved probe {outer_position(display, wid)[0]} {outer_position(display, wid)[1]}"
               in records(log) and outer_position(display, wid) == (300, 200), 10,
               describe=lambda: f"a move to (300, 200); recorded {records(log)}")
    # GTK 3 sizes windows in logical pixels, so at scale 2 an odd request lands one pixel short; the
    # figures reported must be what the X server holds, to the pixel.
    display.run("xdotool", "windowsize", wid, 1001, 777)

    def resized_as_the_server_says():
        width, height = probe.client_size(wid)
        # The window's first placement is not a resize, so there may be none recorded yet.
        resizes = [r for r in records(log) if r.startswith("resized ")]
        return (1001 - width, 777 - height) in {(0, 0), (scale - 1, scale - 1)} \
            and resizes[-1:] == [f"resized probe {width} {height}"]

    wait_until(resized_as_the_server_says, 10,
               describe=lambda: f"a resize near 1001x777, now {probe.client_size(wid)}; recorded {records(log)}")
    # Moves carry the frame's top-left corner, resizes the content area, never logical figures.
    moves = [tuple(map(int, r.split()[2:])) for r in records(log) if r.startswith("moved ")]
    assert moves[-1] == (300, 200)


def test_file_drags_become_shell_events_with_their_paths(launch, build_config, standin, tmp_path):
    dropped = tmp_path / "dropped file.txt"
    dropped.write_text("dropped")
    probe, wid, log = start_probe(launch, build_config, tmp_path)
    display = probe.display
    _source, source_wid = start_drag_source(launch, build_config.binary("drag_source"), dropped)
    target = xwindows.client_geometry(display, wid).centre
    drag(display, xwindows.client_geometry(display, source_wid).centre, target)
    wait_until(lambda: any(r.startswith("drag-drop probe") for r in records(log)), 15,
               describe=lambda: f"a drop; recorded {records(log)}")
    drags = [r for r in records(log) if r.startswith("drag-")]
    phases = [r.split()[0] for r in drags]
    assert phases[0] == "drag-enter" and phases[-1] == "drag-drop", drags
    assert "drag-over" in phases and "drag-leave" not in phases, drags
    for record in drags:
        if record.startswith(("drag-enter", "drag-drop")):
            assert f"path={dropped}" in record, drags
    drop_at = re.search(r"at=(-?\d+),(-?\d+)", drags[-1]).groups()
    client = xwindows.client_geometry(display, wid)
    assert abs(int(drop_at[0]) - (target[0] + 1 - client.x)) <= 2, drags
    assert probe.is_running()
