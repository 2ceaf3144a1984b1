"""Drops: files go to the shell, everything else to the page.

A file dragged from another application and dropped onto the window must not replace the page.
WebKit's default is to open a dropped file in the view. The bare loader keeps that default, so the
same drag onto it is the control: it shows that the drag really delivers a file and how long the
engine takes to open it, which bounds how long the program is watched for the same thing.

Every other drag still reaches the engine: the page's own drag and drop between two of its
elements, and text or a link dropped into one of its fields. The stand-in serves its drag-and-drop
page at / for this whole module; it reports its load and that it is alive like the application page.
"""

import json
import time

import pytest

from harness import xwindows
from harness.drag import drag, start_drag_source
from harness.standin import event_is, running_standin
from harness.waiting import wait_until

# The control's delay from release to load is multiplied by this, with a floor, before the program
# is trusted to have had its chance to open the file; a slow machine stretches both alike.
DELAY_FACTOR = 3
MIN_WATCH = 5.0
LOAD_TIMEOUT = 30.0
# The page reports "alive" every 500 ms; a gap this long means it stopped or was replaced.
ALIVE_GAP = 3.0

# The control's timing, kept for the program's test that runs after it in this module.
control_delay = {}


@pytest.fixture(scope="module")
def standin(build_config, tmp_path_factory):
    """One stand-in for the control and the program: the port is shared with other suites, and one
    of their runs between the two would only stretch the time between them."""
    with running_standin(build_config, tmp_path_factory.mktemp("standin"),
                         options=("--root-page", "drag-and-drop.html")) as started:
        yield started


def dropped_page(standin):
    """A page that tells the stand-in it was opened. It runs from file://, so it reports to the
    stand-in's full address; 'no-cors' keeps the request simple enough to need no CORS answer."""
    report = json.dumps(standin.url + "report")
    return f"""<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>Dropped file</title></head>
<body><p>dropped</p>
<script>
fetch({report}, {{method: "POST", mode: "no-cors", keepalive: true,
  body: JSON.stringify({{event: "load", page_id: "dropped-file", href: location.href}})}});
</script></body></html>
"""


def is_file_load(entry):
    """A load report from a page opened from a file."""
    client = entry["client"]
    return client.get("event") == "load" and str(client.get("href", "")).startswith("file://")


def drop_file_onto(display, launch, build_config, target, target_wid, path):
    """Drags path from a drag source onto the middle of the target's window; returns the source
    and the time of the release."""
    source, source_wid = start_drag_source(launch, build_config.binary("drag_source"), path)
    drag(display, source.client_geometry(source_wid).centre,
         target.client_geometry(target_wid).centre)
    released = time.time()  # The stand-in stamps its log with the same clock.
    source.wait_output("drag-end")
    return source, released


def write_dropped_file(tmp_path, standin):
    path = tmp_path / "dropped.html"
    path.write_text(dropped_page(standin))
    return path


# WebKit's own drop handling sometimes leaves the view where it was although the drop landed
# (seen in about one drop in four here, with MiniBrowser too); the control retries so that a run of
# such misses cannot fail it, while one navigation is all it needs to prove the drag works.
CONTROL_ATTEMPTS = 5
CONTROL_ATTEMPT_TIMEOUT = 8.0


def test_bare_loader_opens_a_dropped_file(display, standin, launch, build_config, tmp_path):
    dropped = write_dropped_file(tmp_path, standin)
    loader = launch(build_config.binary("bare_loader"), standin.url)
    loader.wait_output(f"load-finished {standin.url}")
    wid = loader.wait_window()
    since = standin.mark()

    opened = f"load-finished {dropped.as_uri()}"
    for _attempt in range(CONTROL_ATTEMPTS):
        source, released = drop_file_onto(display, launch, build_config, loader, wid, dropped)
        assert "drag-end dropped" in source.stdout(), source.stdout()
        try:
            loader.wait_output(opened, timeout=CONTROL_ATTEMPT_TIMEOUT)
            break
        except AssertionError:
            source.stop()
    loader.wait_output(opened, timeout=1)
    entry = standin.wait_for_report(is_file_load, timeout=LOAD_TIMEOUT, since=since,
                                    context=loader.diagnostics)
    control_delay["seconds"] = time.time() - released
    assert entry["client"]["href"] == dropped.as_uri()


def test_program_keeps_its_page_when_a_file_is_dropped(display, standin, launch, build_config,
                                                      tmp_path):
    assert "seconds" in control_delay, (
        "the bare loader's control must pass first in this module: without it, nothing shows "
        "that this drag could have opened the file")
    watch = max(MIN_WATCH, DELAY_FACTOR * control_delay["seconds"])
    dropped = write_dropped_file(tmp_path, standin)
    since = standin.mark()
    program = launch(build_config.binary("program"))
    load = standin.wait_for_report(event_is("load", href=standin.url), since=since,
                                   context=program.diagnostics)
    page_id = load["client"]["page_id"]
    wid = program.wait_window()
    windows = program.windows()
    since = standin.mark()

    source, released = drop_file_onto(display, launch, build_config, program, wid, dropped)
    # The program asked for the file's address and took the drop: the drag did reach it.
    assert "drag-data-get" in source.stdout() and "drag-end dropped" in source.stdout(), (
        f"the drop did not land on the program; drag source said:\n{source.stdout()}")

    def still_in_place():
        """Fails at once if the page was replaced or went quiet; true once the watch is over."""
        reports = standin.reports(since)
        loads = [e for e in reports if e["client"].get("event") == "load"]
        assert not loads, f"a page loaded after the drop: {loads}\n{program.diagnostics()}"
        assert program.is_running(), f"the program ended after the drop: {program.diagnostics()}"
        alive = [e["time"] for e in standin.reports() if e["client"] == {"event": "alive",
                                                                         "page_id": page_id}]
        assert alive and time.time() - max(alive) < ALIVE_GAP, (
            f"page {page_id} stopped reporting alive after the drop: {program.diagnostics()}")
        return alive[-1] >= released + watch

    wait_until(still_in_place, watch + ALIVE_GAP, interval=0.2,
               describe=f"page {page_id} to stay {watch:.1f} s after the drop")
    assert program.windows() == windows


# Where the drag-and-drop page puts its elements, in CSS pixels from the view's corner.
PAGE_SOURCE = (120, 90)
PAGE_ZONE = (500, 110)
PAGE_FIELD = (320, 330)


def at(geometry, point):
    return geometry.x + point[0], geometry.y + point[1]


def wait_loaded(standin, program, since):
    standin.wait_for_report(event_is("load", href=standin.url), since=since, context=program.diagnostics)


def test_in_page_drag_between_two_elements_still_works(display, standin, launch, build_config):
    since = standin.mark()
    program = launch(build_config.binary("program"))
    wid = program.wait_window()
    wait_loaded(standin, program, since)
    geometry = program.client_geometry(wid)
    since = standin.mark()
    drag(display, at(geometry, PAGE_SOURCE), at(geometry, PAGE_ZONE))
    # The page started the drag itself, and its own zone took the drop with the page's own data.
    standin.wait_for_report(event_is("dragstart"), since=since, context=program.diagnostics)
    drop = standin.wait_for_report(event_is("zone-drop"), since=since, timeout=15, context=program.diagnostics)
    assert drop["client"]["text"] == "moved-in-page"


def start_probe(launch, build_config, standin, tmp_path):
    """Our shell with extensions that record every shell event, on the drag-and-drop page."""
    log = tmp_path / "probe.log"
    since = standin.mark()
    probe = launch(build_config.binary("shell_probe"), env={"TALLYGROVE_PROBE_LOG": str(log)})
    wid = probe.wait_window()
    wait_loaded(standin, probe, since)
    return probe, wid, log


def shell_drag_events(log):
    return [line for line in log.read_text().splitlines() if line.split(" ")[1].startswith("drag-")]


@pytest.mark.parametrize("kind, value, expected", [
    ("--text", "dropped words", "dropped words"),
    ("--link", "https://example.test/dropped-link", "https://example.test/dropped-link"),
])
def test_text_or_link_dropped_into_a_field_fills_it_and_stays_out_of_the_shell(
        display, standin, launch, build_config, tmp_path, kind, value, expected):
    probe, wid, log = start_probe(launch, build_config, standin, tmp_path)
    source, source_wid = launch(build_config.binary("drag_source"), kind, value), None
    source.wait_output("ready")
    source_wid = source.wait_window()
    since = standin.mark()
    drag(display, xwindows.client_geometry(display, source_wid).centre,
         at(probe.client_geometry(wid), PAGE_FIELD))
    source.wait_output("drag-end")
    filled = standin.wait_for_report(event_is("field-input"), since=since, timeout=15,
                                     context=lambda: f"{probe.diagnostics()}\ndrag source: {source.stdout()}")
    assert expected in filled["client"]["value"]
    assert "drag-end dropped" in source.stdout(), source.stdout()
    # Not files: the shell raised no drag events for it.
    assert shell_drag_events(log) == []


def test_a_dropped_file_goes_to_the_shell_and_not_to_a_field(display, standin, launch, build_config, tmp_path):
    """The counterpart of the test above: the same drop spot, a file, and the shell gets it."""
    dropped = tmp_path / "dropped file.txt"
    dropped.write_text("dropped")
    probe, wid, log = start_probe(launch, build_config, standin, tmp_path)
    since = standin.mark()
    source, _source_wid = start_drag_source(launch, build_config.binary("drag_source"), dropped)
    drag(display, source.client_geometry(_source_wid).centre, at(probe.client_geometry(wid), PAGE_FIELD))
    wait_until(lambda: any(" drag-drop " in line for line in shell_drag_events(log)), 15,
               describe=lambda: f"the shell's drop event; log: {log.read_text()}")
    phases = [line.split(" ")[1] for line in shell_drag_events(log) if line.startswith("first ")]
    assert phases[0] == "drag-enter" and phases[-1] == "drag-drop", phases
    assert [e for e in standin.reports(since) if e["client"].get("event") == "field-input"] == []
