"""The page bridge against a page that means harm, on the real program: page code that takes a
frame away while the bridge serialises its arguments, requests to the bridge's scheme without the
key, names that are too long or hold a NUL, pages served on the shell's own host names, and a
flood of dropped requests while nobody reads standard error."""

import pytest

from harness.standin import event_is

CROSS_ORIGIN = ("--extra-port", "8444")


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

