"""The page bridge as pages meet it, with the real program over HTTPS: every request of the hosted
page refused with its fixed text, on both channels, from the hosted page, from frames of other
origins and from pages of other sites; nothing about the window changes. The build with a
permissive grant shows that the refusals are the grant's doing: there the same requests go
through."""

import pytest

from harness import window_state as ws
from harness.standin import event_is
from harness.waiting import WaitTimeout, wait_until

STANDIN = ("--root-page", "bridge.html", "--extra-port", "8444")
REMOTE_PLACES = ("cross-origin", "sandboxed", "other-port", "redirected")
# How long reports sent before the last page's "done" may still be on their way.
LATE_REPORTS_TIMEOUT = 10


def acl(name):
    return ("rejected", f"Command {name} not allowed by ACL")


def not_found(name):
    return ("rejected", f"Command {name} not found")


# What each place meets, case by case, in the program with its empty grant.
EXPECTED = {
    ("hosted", "set_title"): acl("plugin:window|set_title"),
    ("hosted", "save_window_state"): acl("plugin:window-state|save_window_state"),
    ("hosted", "greet"): not_found("greet"),
    ("hosted", "greet-large"): not_found("greet"),
    ("hosted", "greet-binary"): not_found("greet"),
    ("hosted", "window-bare"): acl("plugin:window"),
    ("hosted", "set_title-large"): acl("plugin:window|set_title"),
    # The channel-data fetch needs no grant: it reaches the bridge, which has queued nothing.
    ("hosted", "fetch_channel"): ("rejected", "channel 7 has no data queued"),
    ("hosted", "restore_state-no-label"): acl("plugin:window-state|restore_state"),
    ("hosted", "restore_state-unknown-label"): acl("plugin:window-state|restore_state"),
    ("hosted", "filename"): acl("plugin:window-state|filename"),
    ("cross-origin", "greet"): acl("greet"),
    # A frame cannot pass itself off as the hosted page by what it puts in its arguments.
    ("cross-origin", "greet-as-hosted"): acl("greet"),
    ("cross-origin", "greet-large"): acl("greet"),
    # A sandboxed frame's origin is opaque: remote as a message, and "null" in the Origin header,
    # which is no address, over the protocol.
    ("sandboxed", "greet"): acl("greet"),
    ("sandboxed", "greet-large"): ("rejected", "Origin header is not a valid URL"),
    ("other-port", "greet"): acl("greet"),
    ("other-port", "greet-large"): acl("greet"),
    ("redirected", "greet"): acl("greet"),
    ("redirected", "greet-large"): acl("greet"),
}

# The permissive build lets the window and window-state modules through from the hosted page.
PERMISSIVE = EXPECTED | {
    ("hosted", "set_title"): ("resolved", None),
    ("hosted", "save_window_state"): ("resolved", None),
    ("hosted", "set_title-large"): ("resolved", None),
    # A missing argument is refused before the operation looks at the flags...
    ("hosted", "restore_state-no-label"): ("rejected", "invalid arguments: label is required"),
    # ...and the flags are tested before the label is looked up.
    ("hosted", "restore_state-unknown-label"): ("rejected", "Invalid state flags bits: 70"),
    ("hosted", "filename"): ("resolved", ".window-state.json"),
}


def outcomes_of_a_whole_run(program, standin, expected):
    """Every outcome the pages reported, once the last page (the redirected one) is done.

    Each report is a POST of its own, so the page's "done" may reach the server before the
    reports sent just ahead of it: a short wait lets those in, and a case that never reports
    still shows in the comparison."""
    standin.wait_for_report(event_is("bridge-done", where="redirected"), timeout=60,
                            context=program.diagnostics)

    def results_so_far():
        results = {}
        for entry in standin.reports():
            report = entry["client"]
            if report.get("event") != "bridge-result":
                continue
            key = (report["where"], report["label"])
            assert key not in results, f"{key} reported twice"
            results[key] = report
        return results

    try:
        wait_until(lambda: expected.keys() <= results_so_far().keys(), LATE_REPORTS_TIMEOUT)
    except WaitTimeout:
        pass
    return results_so_far()


def compare(results, expected):
    seen = {key: (report["outcome"], report.get("value")) for key, report in results.items()}
    assert seen == expected
    # A refusal reaches the page as a plain string, not as an Error object.
    for key, report in results.items():
        if report["outcome"] == "rejected":
            assert report["type"] == "string", key


@pytest.mark.standin_options(*STANDIN)
def test_every_request_is_refused_with_its_text(launch, build_config, standin, display):
    program = launch(build_config.binary("program"))
    wid = program.wait_window()
    compare(outcomes_of_a_whole_run(program, standin, EXPECTED), EXPECTED)
    # The refused set_title changed nothing.
    assert program.title(wid) == "Tallygrove"
    assert program.is_running()


@pytest.mark.standin_options(*STANDIN)
def test_permissive_grant_lets_the_same_requests_through(launch, build_config, standin, display):
    program = launch(build_config.binary("program_permissive"))
    wid = program.wait_window()
    compare(outcomes_of_a_whole_run(program, standin, PERMISSIVE), PERMISSIVE)
    # The small title went as a message, then the large one over the protocol: the last one stands.
    program.wait_title(wid, "Tallygrove" * 20000)


@pytest.mark.standin_options("--root-page", "bridge.html", "--extra-port", "8444")
def test_refused_save_still_leaves_the_users_move_saved(launch, build_config, standin, display, profile):
    program = launch(build_config.binary("program"))
    wid = program.wait_window()
    report = standin.wait_for_report(event_is("bridge-result", where="hosted", label="save_window_state"),
                                     context=program.diagnostics)["client"]
    assert (report["outcome"], report["value"]) == acl("plugin:window-state|save_window_state")
    # The refused save wrote nothing.
    assert not ws.state_file(profile).exists()
    display.run("wmctrl", "-i", "-r", hex(wid), "-e", "0,640,360,-1,-1")
    wait_until(lambda: ws.outer_position(display, wid) == (640, 360), 10,
               describe=lambda: f"the move, now {ws.outer_position(display, wid)}")
    program.close(wid)
    assert program.wait_exit() == 0, program.diagnostics()
    saved = ws.load(profile)["main"]
    assert (saved["x"], saved["y"]) == (640, 360)


@pytest.mark.standin_options("--root-page", "bridge-stale.html", "--extra-port", "8444")
def test_a_kept_invoke_does_not_speak_for_its_frames_next_document(launch, build_config, standin, display):
    """Another site keeps the bridge function of its blank frame, then sends that frame to the
    hosted site: the kept function must not reach the program as the hosted page."""
    program = launch(build_config.binary("program"))
    program.wait_window()
    report = standin.wait_for_report(event_is("stale-done"), timeout=60, context=program.diagnostics)["client"]
    assert report["keptType"] == "function"
    # While the frame held the other site's blank document, the kept function spoke for it...
    assert (report["before"]["outcome"], report["before"]["value"]) == acl("greet")
    # ...and once the frame is the hosted site's, that document's own function is the hosted page.
    assert (report["fresh"]["outcome"], report["fresh"]["value"]) == not_found("greet")
    # The kept function now sends nothing on either channel: its requests stay unanswered, while the
    # keeping page's own requests, sent after them, are answered.
    assert [(own["outcome"], own["value"]) for own in report["own"]] == [acl("greet")] * 4
    assert report["staleLarge"] == {"outcome": "pending"}
    assert report["staleSmall"] == {"outcome": "pending"}
