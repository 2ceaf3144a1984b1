"""A file dragged from another application and dropped onto the window must not replace the page.

WebKit's default is to open a dropped file in the view. The bare loader keeps that default, so the
same drag onto it is the control: it shows that the drag really delivers a file and how long the
engine takes to open it, which bounds how long the program is watched for the same thing.
"""

import json
import time

import pytest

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
    with running_standin(build_config, tmp_path_factory.mktemp("standin")) as started:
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
