"""The page bridge against a page that means harm, on the real program: page code that takes a
frame away while the bridge serialises its arguments, requests to the bridge's scheme without the
key, names that are too long or hold a NUL, pages served on the shell's own host names, and a
flood of dropped requests while nobody reads standard error."""

import contextlib
import http.server
import subprocess
import threading
import time

import pytest

from harness import memory, processes, xwindows
from harness.standin import event_is
from harness.waiting import WaitTimeout, wait_until

CROSS_ORIGIN = ("--extra-port", "8444")
# How far the program's own process may grow for a request that it drops, however large.
UI_GROWTH_LIMIT_KB = 64 * 1024
DROP_LINE = "page bridge: dropped a request on the protocol channel whose bridge key does not match"
NO_KEY_CASES = ["get", "get-with-command", "post-simple", "post-json", "post-made-up-key", "post-no-cors",
                "put-made-up-key", "options-with-body", "delete"]


def not_found(name):
    return ("rejected", f"Command {name} not found")


def acl(name):
    return ("rejected", f"Command {name} not allowed by ACL")


def reports_of(standin, event):
    return [entry["client"] for entry in standin.reports() if entry["client"].get("event") == event]


@pytest.mark.standin_options("--root-page", "bridge-detach.html", *CROSS_ORIGIN)
def test_a_frame_taken_away_while_its_arguments_serialise_sends_nothing(launch, build_config, standin):
    program = launch(build_config.binary("program"))
    program.wait_window()
    done = {}
    for where in ("hosted", "cross-origin"):
        done[where] = standin.wait_for_report(event_is("detach-done", where=where), timeout=60,
                                              context=program.diagnostics)["client"]
    expected_after = {"hosted": not_found("greet"), "cross-origin": acl("greet")}
    for where, report in done.items():
        # Page code removed the frame inside every call, large and small...
        assert [(a["label"], a["removed"], a["promise"]) for a in report["attempts"]] == \
            [(label, True, True) for label in ("blank-large", "blank-small", "loaded-large", "loaded-small")
             for _ in range(3)], report
        # ...and the page is still there, and its own bridge still answers.
        assert (report["after"]["outcome"], report["after"]["value"]) == expected_after[where], report
    # The web process never went down: the hosted page loaded once, and it is the page that finished.
    ready = [r for r in reports_of(standin, "detach-ready") if r.get("where") == "hosted"]
    assert len(ready) == 1, ready
    assert ready[0]["page_id"] == done["hosted"]["page_id"]
    assert program.is_running()
    assert "stopped working" not in program.stderr()


def click_the_page(display, program, wid):
    x, y = program.client_geometry(wid).centre
    display.run("xdotool", "mousemove", str(x), str(y), "click", "1")


@pytest.mark.standin_options("--root-page", "bridge-no-key.html", *CROSS_ORIGIN)
def test_a_request_without_the_key_learns_nothing_and_costs_nothing(launch, build_config, standin, display):
    program = launch(build_config.binary("program"))
    wid = program.wait_window()
    standin.wait_for_report(event_is("no-key-ready"), context=program.diagnostics)
    framed = standin.wait_for_report(event_is("no-key-done", where="cross-origin"), timeout=60,
                                     context=program.diagnostics)["client"]
    memory.settled_pss_kb(program.pid)
    peak = memory.PeakGrowth(program.pid)
    click_the_page(display, program, wid)
    hosted = standin.wait_for_report(event_is("no-key-done", where="hosted"), timeout=120,
                                     context=program.diagnostics)["client"]
    growth_kb = peak.growth_kb()

    expected_after = {"hosted": not_found("greet"), "cross-origin": acl("greet")}
    for report, cases in ((hosted, NO_KEY_CASES + ["post-large"]), (framed, NO_KEY_CASES)):
        # Every request failed as a transport error: no status, no header, no text reached the page.
        assert [(o["label"], o["outcome"]) for o in report["outcomes"]] == \
            [(label, "network-error") for label in cases], report["outcomes"]
        assert (report["after"]["outcome"], report["after"]["value"]) == expected_after[report["where"]]
    # The 200 MB body never reached the program's own process.
    assert growth_kb <= UI_GROWTH_LIMIT_KB, f"the program's process grew by {growth_kb} kB"

    program.close(wid)
    assert program.wait_exit() == 0, program.diagnostics()
    # Each request was reported as dropped, once; a preflight is not a request of the page's.
    assert program.stderr().count(DROP_LINE) == 2 * len(NO_KEY_CASES) + 1, program.diagnostics()


TOO_LONG = ("rejected", "Command name is longer than 1024 bytes")
NAMES = {
    "nul": "greet\0tail",
    "nul-first": "\0greet",
    "nul-namespaced": "plugin:window\0|set_title",
    "nul-in-operation": "plugin:window|set_title\0x",
    "at-the-limit": "n" * 1024,
}


def expected_names(where):
    """What each name meets on both channels: its whole self in the refusal, NUL and all."""
    expected = {}
    for label, name in NAMES.items():
        namespaced = name.startswith("plugin:")
        expected[label] = acl(name) if namespaced or where == "cross-origin" else not_found(name)
    expected["over-the-limit"] = TOO_LONG
    expected["over-the-limit-in-bytes"] = TOO_LONG
    return expected


def by_label_and_channel(report):
    return {(o["label"], o["channel"]): (o["outcome"], o.get("value")) for o in report["outcomes"]}


@pytest.mark.standin_options("--root-page", "bridge-names.html", *CROSS_ORIGIN)
def test_names_travel_whole_and_bounded(launch, build_config, standin, display):
    program = launch(build_config.binary("program"))
    wid = program.wait_window()
    for where in ("hosted", "cross-origin"):
        report = standin.wait_for_report(event_is("names-done", where=where), timeout=60,
                                         context=program.diagnostics)["client"]
        assert by_label_and_channel(report) == {
            (label, channel): outcome for label, outcome in expected_names(where).items()
            for channel in ("message", "protocol")}, where

    # Two names of 10^8 characters, one on each channel, are refused in the page's process.
    memory.settled_pss_kb(program.pid)
    peak = memory.PeakGrowth(program.pid)
    click_the_page(display, program, wid)
    huge = standin.wait_for_report(event_is("huge-names-done"), timeout=120, context=program.diagnostics)["client"]
    growth_kb = peak.growth_kb()
    assert [(o["outcome"], o["value"]) for o in huge["outcomes"]] == [TOO_LONG, TOO_LONG]
    assert growth_kb <= UI_GROWTH_LIMIT_KB, f"the program's process grew by {growth_kb} kB"


RESERVED_PORT = 18600
RESERVED_HOSTS = ("tallygrove.localhost", "tallygrove-bridge.localhost")
# How long the view is given to send a navigation on its way. Against a plain local server a
# navigation that is let through arrives well within it.
NAVIGATION_QUIET_S = 5.0


class RecordingServer(http.server.ThreadingHTTPServer):
    """A plain local server that answers every request with a small page and keeps each request's
    Host header and path: anything that reaches it was loaded from the network."""

    daemon_threads = True

    def __init__(self, port):
        self.seen = []

        class Handler(http.server.BaseHTTPRequestHandler):
            def do_GET(handler):
                self.seen.append((handler.headers.get("Host"), handler.path))
                body = b"<!DOCTYPE html><title>not the shell</title><p>served from the network</p>"
                handler.send_response(200)
                handler.send_header("Content-Type", "text/html")
                handler.send_header("Content-Length", str(len(body)))
                handler.end_headers()
                handler.wfile.write(body)

            def log_message(handler, *args):
                pass

        super().__init__(("127.0.0.1", port), Handler)


@contextlib.contextmanager
def recording_server(port):
    server = RecordingServer(port)
    thread = threading.Thread(target=server.serve_forever, name="reserved-host-server", daemon=True)
    thread.start()
    try:
        yield server
    finally:
        server.shutdown()
        server.server_close()


@pytest.mark.standin_options("--root-page", "bridge-reserved-hosts.html")
def test_the_shells_host_names_are_never_loaded_from_the_network(launch, build_config, standin, display):
    with recording_server(RESERVED_PORT) as server:
        program = launch(build_config.binary("program"))
        wid = program.wait_window()
        done = standin.wait_for_report(event_is("reserved-subloads-done"), timeout=90,
                                       context=program.diagnostics)["client"]
        # No image, fetch or frame of either name came from the local server.
        assert [(o["host"], o["kind"]) for o in done["outcomes"]] == \
            [(host, kind) for host in RESERVED_HOSTS for kind in ("image", "fetch", "frame")]
        assert all(o["outcome"] != "answered" for o in done["outcomes"]), done["outcomes"]
        assert server.seen == []

        # Then the page sends the whole view there: nothing reaches the server in the time that the
        # frames' and images' requests took to reach it before the view kept them away.
        since = standin.mark()
        click_the_page(display, program, wid)
        standin.wait_for_report(event_is("reserved-navigating"), since=since, context=program.diagnostics)
        with pytest.raises(WaitTimeout):
            wait_until(lambda: server.seen, NAVIGATION_QUIET_S, describe="a request at the local server")
        assert server.seen == []
        assert program.is_running()


DROP_FLOOD = 5000
# A close request ends the window at once; the drops' reports must not stand in its way.
CLOSE_LIMIT_S = 2.0


@pytest.mark.standin_options("--root-page", "bridge-drop-flood.html")
def test_reports_of_drops_never_hold_the_window_while_nobody_reads_them(build_config, standin, display, profile,
                                                                        tmp_path):
    env = processes.base_environment() | display.env | profile.env
    # Standard error is a pipe that this test reads only once the program has ended.
    program = processes.spawn([build_config.binary("program")], env=env, stdout=tmp_path / "stdout.txt",
                              stderr=subprocess.PIPE)
    try:
        wid = wait_until(lambda: xwindows.windows_of_pid(display, program.pid), 60,
                         describe="the program's window")[0]
        done = standin.wait_for_report(event_is("drop-flood-done"), timeout=120)["client"]
        assert (done["count"], done["failed"]) == (DROP_FLOOD, DROP_FLOOD)
        # Far more lines than the pipe holds were reported, and the loop still answers the page.
        assert (done["after"]["outcome"], done["after"]["value"]) == not_found("greet")
        asked = time.monotonic()
        xwindows.close_window(display, wid)
        wait_until(lambda: not xwindows.windows_of_pid(display, program.pid), CLOSE_LIMIT_S,
                   describe="the window to close")
        closed_s = time.monotonic() - asked
        output = program.communicate(timeout=30)[1].decode(errors="replace")
    finally:
        processes.stop(program)
    assert program.returncode == 0, output[-2000:]
    assert closed_s <= CLOSE_LIMIT_S
    # One whole line for each drop while the pipe had room; the rest were left out, not cut.
    lines = output.splitlines()
    reports = [line for line in lines if "page bridge:" in line]
    assert 0 < len(reports) < DROP_FLOOD
    assert all(line == "tallygrove: " + DROP_LINE for line in reports), set(reports)
