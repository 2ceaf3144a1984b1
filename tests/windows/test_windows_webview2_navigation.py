"""Where the WebView2 view's navigations go, under Wine against the simulated runtime: the table of
cases shared with the other platform's tests (tests/shared/navigation_cases.json), each played as
the engine reports it (NavigationStarting of the main frame with its user-initiated and redirected
flags, or NewWindowRequested), each with its outcome:
  browser  the address reaches the handler registered for its scheme in the prefix (a recorder
           program), through ShellExecuteW, and the page on screen stays;
  bar      the view goes to the other site, and our bar names it, with the way back;
  nothing  nobody opens it; one line on standard error names the scheme, never the address;
  view     the application's own page loads in the view, without a bar.
A "nothing" is proven against a later "browser": the recorder receives the later address alone."""

import gettext
import json
import pathlib

import pytest

from harness.waiting import wait_until

from simulated_runtime_session import APP, SimulatedRuntime, available
from test_engine_program import close
from wine_session import PROGRAMS, HandlerRecord, bar_in, click, is_main_window

pytestmark = pytest.mark.skipif(not available(), reason="this tree was built without the WebView2 SDK")

PROGRAM = "tallygrove.exe"
TABLE = json.loads((pathlib.Path(__file__).parents[1] / "shared" / "navigation_cases.json").read_text())
CASES = {case["name"]: case for case in TABLE["cases"]}
SCHEMES = ("https", "http", "mailto", "tel")
# A click on a link away, sent after a case whose outcome is "nothing": it reaches the recorder
# after anything the case might have handed on.
LATER_CLICK = "https://other.example/later"
BAR_CLASS = "TallygroveOtherSiteBar"


@pytest.fixture
def runtime(tmp_path):
    return SimulatedRuntime(tmp_path / "simulation")


@pytest.fixture
def recorder(wine, tmp_path):
    """The recorder as the handler of every scheme the program may hand on."""
    record = HandlerRecord(tmp_path / "opened.txt")
    for scheme in SCHEMES:
        wine.reg_add(rf"HKCR\{scheme}", "URL Protocol", "")
        wine.reg_add(rf"HKCR\{scheme}\shell\open\command", None, record.handler())
    yield record
    for scheme in SCHEMES:
        wine.reg_delete(rf"HKCR\{scheme}\shell\open\command")


class Session:
    def __init__(self, wine, runtime, program):
        self.wine = wine
        self.runtime = runtime
        self.program = program

    def play(self, case):
        """Sends the case as the engine reports it; returns the simulation's note of its end."""
        if case["new_window"]:
            self.runtime.send(**{"do": "new-window", "uri": case["address"], "user": case["user"]})
            name = "new-window"
        else:
            self.runtime.send(**{"do": "navigate", "uri": case["address"], "user": case["user"],
                                 "redirect": case["redirect"]})
            name = "navigation"
        [ended] = self.runtime.wait_call(name, lambda entry: entry["uri"] == case["address"],
                                         program=self.program)
        return ended

    def main_window(self):
        return next(window for window in self.wine.windows() if is_main_window(window))

    def bar_controls(self):
        """The bar's controls by their text, or None while no bar shows."""
        found = bar_in(self.main_window(), BAR_CLASS)
        if found is None:
            return None
        bar, controls = found
        return {"bar": bar, **{control["text"]: control for control in controls}}

    def click(self, control):
        click(self.wine.display, control)


def start_session(wine, runtime, tmp_path, **env):
    program = wine.start(PROGRAM, tmp_path / "stderr.txt", env=runtime.env(**env))
    wine.wait_window(is_main_window, "the main window", program=program)
    # The application's own page, asked for by the program, has loaded.
    runtime.wait_call("navigation", lambda entry: entry["uri"] == APP and not entry["cancelled"], program=program)
    return Session(wine, runtime, program)


def close_session(session):
    close(session.wine, session.program)
    assert session.runtime.live_objects_at_end() == 0, session.runtime.calls()[-8:]
    assert session.runtime.unimplemented() == []


@pytest.fixture
def session(wine, runtime, recorder, tmp_path):
    started = start_session(wine, runtime, tmp_path)
    yield started
    close_session(started)


def assert_nothing_left(session, recorder, case, before):
    session.play({"address": LATER_CLICK, "user": True, "redirect": False, "new_window": False})
    recorder.wait_for(LATER_CLICK, session.program)
    assert recorder.opened() == before + [LATER_CLICK]
    stderr = session.program.stderr()
    scheme = case["address"].split(":", 1)[0]
    assert f"a {scheme}: address" in stderr, stderr
    assert case["address"].split(":", 1)[1] not in stderr, "the line must not carry the address"


@pytest.mark.parametrize("name", list(CASES))
def test_each_navigation_has_its_outcome(session, recorder, name):
    case = CASES[name]
    before = recorder.opened()
    ended = session.play(case)
    outcome = case["outcome"]
    if case["new_window"]:
        # Never a second view, never the engine's own window, whatever the outcome.
        assert ended["handled"] and not ended["given_a_view"] and not ended["engine_window"], ended
    else:
        assert ended["cancelled"] == (outcome in ("browser", "nothing")), ended
    if outcome == "browser":
        recorder.wait_for(case["address"], session.program)
        assert recorder.opened() == before + [case["address"]]
        assert session.bar_controls() is None
    elif outcome == "nothing":
        assert_nothing_left(session, recorder, case, before)
        assert session.bar_controls() is None
    elif outcome == "bar":
        controls = wait_until(session.bar_controls, 20, describe="the bar for the other site")
        assert "This page is from other.example." in controls, controls
        assert recorder.opened() == before
    else:
        assert session.bar_controls() is None
        assert recorder.opened() == before


def open_the_bar(session):
    session.play(CASES["script"])
    return wait_until(session.bar_controls, 20, describe="the bar for the other site")


def test_the_bar_makes_room_and_back_to_tallygrove_brings_the_application(session, runtime, recorder):
    controls = open_the_bar(session)
    bar = controls["bar"]
    main = session.main_window()
    # The bar spans the top of the client area; the view starts below it, and is that much shorter.
    height = bar["rect"][3] - bar["rect"][1]
    assert 20 <= height <= 120, bar
    width, client_height = main["client"]
    assert bar["rect"][2] - bar["rect"][0] == width
    runtime.wait_call("put_Bounds", lambda entry: entry["value"] == [0, height, width, client_height - height],
                      program=session.program)
    session.click(controls["Back to Tallygrove"])
    runtime.wait_call("Navigate", lambda entry: entry["uri"] == APP, count=2, program=session.program)
    wait_until(lambda: session.bar_controls() is None, 20, describe="the bar to go once the application is back")
    runtime.wait_call("put_Bounds", lambda entry: entry["value"] == [0, 0, width, client_height], count=2,
                      program=session.program)
    assert recorder.opened() == []


def test_open_in_browser_hands_the_page_on_screen_to_the_browser(session, recorder):
    controls = open_the_bar(session)
    session.click(controls["Open in Browser"])
    recorder.wait_for(CASES["script"]["address"], session.program)
    # The view stays on the page, with its bar.
    assert session.bar_controls() is not None


def test_the_bar_speaks_the_users_language(wine, runtime, recorder, tmp_path):
    # Read with Python's own reader of the catalog the build put beside the program.
    with (PROGRAMS / "locale" / "fr" / "LC_MESSAGES" / "tallygrove.mo").open("rb") as catalog:
        french = gettext.GNUTranslations(catalog)
    words = [french.gettext("This page is from %s.") % "other.example", french.gettext("Back to %s") % "Tallygrove",
             french.gettext("Open in Browser")]
    assert words[0] != "This page is from other.example.", "the catalog has no French for the bar"
    session = start_session(wine, runtime, tmp_path, LANGUAGE="fr")
    controls = open_the_bar(session)
    assert all(word in controls for word in words), controls
    session.click(controls[words[2]])
    recorder.wait_for(CASES["script"]["address"], session.program)
    close_session(session)
