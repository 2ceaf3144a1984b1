"""Cookies the hosted application sets must outlive the program, in the user's own profile only.

The stand-in sets a visit cookie on the first GET / that carries none, so the cookie header of
that request says whether the program brought back what an earlier run was given.
"""

import signal
import sqlite3

import pytest

from harness.profile_files import sqlite_databases
from harness.standin import event_is, path_is

VISIT_COOKIE = "tallygrove_visit"
PROFILE_FOLDER = "com.quorvex.tallygrove"


def cookies_of(header):
    """The name=value pairs of a Cookie header (or of document.cookie) as a dict."""
    pairs = (part.strip().split("=", 1) for part in (header or "").split(";") if "=" in part)
    return {name: value for name, value in pairs}


def run_until_loaded_then_terminate(standin, launch, program_binary, profile):
    """Starts the program, waits for its page, ends it with SIGTERM and returns what the stand-in
    saw: the cookies sent with GET / and the cookies the loaded page could read."""
    since = standin.mark()
    program = launch(program_binary, profile=profile)
    request = standin.wait_for_request(path_is("/"), since=since, context=program.diagnostics)
    load = standin.wait_for_report(event_is("load", href=standin.url), since=since,
                                   context=program.diagnostics)
    program.send_signal(signal.SIGTERM)
    assert program.wait_exit() == 0, program.diagnostics()
    return cookies_of(request["cookie_header"]), cookies_of(load["client"]["cookie"])


def stored_cookies(folder):
    """(file, name, value) of every cookie in the SQLite databases under folder."""
    found = []
    for path in sqlite_databases(folder):
        # Read-only and immutable: the check must not create journals in the profile it inspects.
        connection = sqlite3.connect(f"{path.as_uri()}?mode=ro&immutable=1", uri=True)
        try:
            tables = {row[0] for row in connection.execute(
                "SELECT name FROM sqlite_master WHERE type = 'table'")}
            if "moz_cookies" in tables:
                found += [(path.name, name, value) for name, value in connection.execute(
                    "SELECT name, value FROM moz_cookies")]
        finally:
            connection.close()
    return found


def test_visit_cookie_survives_a_restart_in_the_same_profile(standin, launch, build_config,
                                                             profile, make_profile):
    program_binary = build_config.binary("program")

    sent, page_saw = run_until_loaded_then_terminate(standin, launch, program_binary, profile)
    assert VISIT_COOKIE not in sent, f"a new profile sent a visit cookie: {sent}"
    visit = page_saw.get(VISIT_COOKIE)
    assert visit, f"the stand-in's visit cookie did not reach the page: {page_saw}"

    folder = profile.data_home / PROFILE_FOLDER
    assert folder.is_dir(), f"no profile folder {folder}"
    assert [(name, value) for _, name, value in stored_cookies(folder)
            if name == VISIT_COOKIE] == [(VISIT_COOKIE, visit)], (
        f"{folder} does not hold the visit cookie in a cookie database: "
        f"{stored_cookies(folder)}; files: {sorted(map(str, folder.rglob('*')))}")

    # Control: another user's folders, started after the cookie was stored, must not see it, so
    # the cookie below comes from the profile and not from anything else that outlived the run.
    fresh_sent, fresh_page_saw = run_until_loaded_then_terminate(
        standin, launch, program_binary, make_profile("fresh"))
    assert VISIT_COOKIE not in fresh_sent, f"a fresh profile sent a visit cookie: {fresh_sent}"
    assert fresh_page_saw.get(VISIT_COOKIE) not in (None, visit)

    sent_again, page_saw_again = run_until_loaded_then_terminate(standin, launch, program_binary,
                                                                 profile)
    assert sent_again.get(VISIT_COOKIE) == visit, (
        f"the restarted program sent {sent_again}, not the visit cookie {visit}")
    assert page_saw_again.get(VISIT_COOKIE) == visit


def run_until_note_stored_then_end(standin, launch, program_binary, profile, end):
    """Starts the program, waits until its page has written its note to localStorage and ends the
    program at once with end(program, wid); returns (the note the page found, the note it left)."""
    since = standin.mark()
    program = launch(program_binary, profile=profile)
    wid = program.wait_window()
    load = standin.wait_for_report(event_is("load", href=standin.url), since=since,
                                   context=program.diagnostics)
    stored = standin.wait_for_report(event_is("note-stored"), since=since, context=program.diagnostics)
    end(program, wid)
    assert program.wait_exit() == 0, program.diagnostics()
    return load["client"]["stored_note"], stored["client"]["note"]


def close_window(program, wid):
    program.close(wid)


def terminate(program, _wid):
    program.send_signal(signal.SIGTERM)


@pytest.mark.parametrize("end", [close_window, terminate], ids=["closed", "sigterm"])
def test_local_storage_written_just_before_the_end_survives_a_restart(standin, launch, build_config,
                                                                        profile, end):
    program_binary = build_config.binary("program")
    found, left = run_until_note_stored_then_end(standin, launch, program_binary, profile, end)
    assert found is None, f"a new profile already held a note: {found}"
    assert left, "the page could not write its note"
    # Each run is ended right after its page wrote, and the next run must find exactly that note.
    for _round in range(2):
        found, new_note = run_until_note_stored_then_end(standin, launch, program_binary, profile, end)
        assert found == left, f"the page found {found!r}, not the note {left!r} written before the end"
        left = new_note
