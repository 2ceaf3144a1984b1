"""Two instances on one profile (a second instance runs on its own, each with its own network
process): both write the same cookie and the same localStorage key in turns, then a third start
shows what was kept, and the profile's databases must come through undamaged.

The outcome is written to two-instances.json in the test's folder, as evidence for the notes."""

import json
import sqlite3

import pytest

from harness.profile_files import sqlite_databases
from harness.standin import event_is
from harness.waiting import wait_until

PROFILE_FOLDER = "com.quorvex.tallygrove"


def start(launch, build_config, standin, profile):
    since = standin.mark()
    program = launch(build_config.binary("program"), profile=profile)
    wid = program.wait_window()
    load = standin.wait_for_report(event_is("load", href=standin.url), since=since, context=program.diagnostics)
    return program, wid, load["client"]


def writes_of(standin, page_id, since=0):
    return [e["client"]["value"] for e in standin.reports(since)
            if e["client"].get("event") == "written" and e["client"]["page_id"] == page_id]


def integrity_of(folder):
    """PRAGMA integrity_check of every SQLite database in the profile, by relative path."""
    results = {}
    for path in sqlite_databases(folder):
        connection = sqlite3.connect(f"{path.as_uri()}?mode=ro", uri=True)
        try:
            results[str(path.relative_to(folder))] = connection.execute("PRAGMA integrity_check").fetchone()[0]
        finally:
            connection.close()
    return results


@pytest.mark.standin_options("--root-page", "two-writers.html")
@pytest.mark.parametrize("closes_last", ["second", "first"])
def test_two_instances_on_one_profile_then_a_third_start(launch, build_config, standin, profile, tmp_path,
                                                         closes_last):
    first, first_wid, first_load = start(launch, build_config, standin, profile)
    wait_until(lambda: len(writes_of(standin, first_load["page_id"])) >= 3, 15, describe="the first's writes")
    second, second_wid, second_load = start(launch, build_config, standin, profile)
    assert second.pid != first.pid and second.is_running() and first.is_running()
    # Both write in turns for a while.
    wait_until(lambda: len(writes_of(standin, second_load["page_id"])) >= 5, 15, describe="the second's writes")

    # One closes while the other goes on writing, so the one that closes last writes last.
    instances = {"first": (first, first_wid, first_load), "second": (second, second_wid, second_load)}
    early = instances["first" if closes_last == "second" else "second"]
    late = instances[closes_last]
    early[0].close(early[1])
    assert early[0].wait_exit() == 0, early[0].diagnostics()
    after_early = standin.mark()
    wait_until(lambda: len(writes_of(standin, late[2]["page_id"], after_early)) >= 3, 15,
               describe="the other's writes after the first one ended")
    late[0].close(late[1])
    assert late[0].wait_exit() == 0, late[0].diagnostics()
    last_written = writes_of(standin, late[2]["page_id"])[-1]

    folder = profile.data_home / PROFILE_FOLDER
    integrity = integrity_of(folder)
    third, third_wid, third_load = start(launch, build_config, standin, profile)
    third.close(third_wid)
    assert third.wait_exit() == 0, third.diagnostics()

    evidence = {
        "closes_last": closes_last,
        "second_found_at_its_start": {"cookie": second_load["found_cookie"],
                                      "storage": second_load["found_storage"]},
        "early_last_write": writes_of(standin, early[2]["page_id"])[-1],
        "late_last_write": last_written,
        "third_found": {"cookie": third_load["found_cookie"], "storage": third_load["found_storage"]},
        "integrity": integrity,
    }
    (tmp_path / "two-instances.json").write_text(json.dumps(evidence, indent=2))
    print(json.dumps(evidence, indent=2))

    # Nothing is damaged: every database of the profile passes SQLite's own check.
    assert integrity and set(integrity.values()) == {"ok"}, evidence
    # The last value written, by the instance that closed last, is what the third start finds.
    assert third_load["found_cookie"] == last_written, evidence
    assert third_load["found_storage"] == last_written, evidence
