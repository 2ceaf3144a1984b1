"""Where a navigation of the view may go, with the real program over HTTPS.

The user's default browser (and mail and telephone program) is a recorder, set through the XDG
defaults of the test's own profile. Links the user follows to another site, new windows of any
kind and dropped links reach it, while the program keeps one window on the hosted page. Redirects,
scripted navigations and frames stay in the view; while the view shows another site a bar of ours
names it and takes the user back. mailto: from a click reaches its handler; from a script, or an
unknown scheme, nothing does.

The stand-in serves its navigation page at / for this whole module, and the same site on the next
port: that is "the other site" (another origin of the same host).
"""

import subprocess

import pytest

from harness import default_browser, processes, screenshot, xwindows
from harness.drag import drag, start_drag_source
from harness.standin import event_is, running_standin
from harness.waiting import wait_until

UNKNOWN_SCHEME = "zz-tallygrove-test"
SCHEMES = default_browser.SCHEMES + (UNKNOWN_SCHEME,)
# The centres of the navigation page's elements, in CSS pixels from the view's corner.
PLACES = {
    "away": (120, 60), "blank": (340, 60), "open": (560, 60), "menu": (780, 60),
    "mailto": (120, 160), "unknown": (340, 160), "redirect-back": (560, 160),
    "redirect-stay": (780, 160), "script": (120, 260), "script-mailto": (340, 260),
    "frame": (230, 400),
}
# A spot of the page with nothing on it.
EMPTY_SPOT = (900, 500)
APP_BACKGROUND = (18, 52, 86)
OTHER_BACKGROUND = (255, 236, 179)
# The strip at the foot of the other site's page.
OTHER_FOOT = (0, 160, 80)
OTHER_PAGE = (OTHER_BACKGROUND, OTHER_FOOT)
# The page reports "alive" every 500 ms; this many fresh ones show it is still the page on screen.
FRESH_BEATS = 3


@pytest.fixture(scope="module")
def standin(build_config, tmp_path_factory):
    options = ("--root-page", "navigation.html", "--extra-port", str(build_config.app_port + 1))
    with running_standin(build_config, tmp_path_factory.mktemp("standin"), options=options) as started:
        yield started


@pytest.fixture
def recorder(profile, tmp_path):
    return default_browser.install(profile, tmp_path / "opened.txt", SCHEMES)


def other_site(build_config):
    return f"https://localhost:{build_config.app_port + 1}/"


class Session:
    """The program on the navigation page."""

    def __init__(self, display, standin, program, wid, page_id):
        self.display = display
        self.standin = standin
        self.program = program
        self.wid = wid
        self.page_id = page_id

    def point(self, place):
        geometry = self.program.client_geometry(self.wid)
        return geometry.x + place[0], geometry.y + place[1]

    def click(self, name, button=1):
        x, y = self.point(PLACES[name])
        self.display.run("xdotool", "mousemove", x, y, "click", button)

    def main_frame_loads(self, since):
        return [e for e in self.standin.reports(since)
                if e["client"].get("event") == "load" and not e["client"].get("in_frame")]

    def assert_stays(self, since):
        """The navigation page keeps beating after since, nothing else loaded in the main frame,
        and the program still has its one window."""
        def fresh_beats():
            beats = [e for e in self.standin.reports(since)
                     if e["client"] == {"event": "alive", "page_id": self.page_id}]
            return len(beats) >= FRESH_BEATS
        wait_until(fresh_beats, 15, describe=lambda: f"page {self.page_id} to go on beating; "
                                                     f"{self.program.diagnostics()}")
        assert self.main_frame_loads(since) == [], self.program.diagnostics()
        assert self.program.windows() == [self.wid]


def start(launch, build_config, standin, display, binary="program", env=None):
    since = standin.mark()
    program = launch(build_config.binary(binary), env=env)
    load = standin.wait_for_report(event_is("load", href=standin.url), since=since,
                                   context=program.diagnostics)
    wid = program.wait_window()
    return Session(display, standin, program, wid, load["client"]["page_id"])


def test_recorder_is_the_profiles_default_browser(display, profile, recorder):
    """The control: GIO, asked as any program on the desktop asks, opens addresses with the
    recorder in this profile, so the tests below read what the program handed on."""
    env = processes.base_environment() | display.env | profile.env
    for address in ("https://example.test/control", "mailto:control@tallygrove.test"):
        subprocess.run(["gio", "open", address], env=env, check=True, timeout=20)
        recorder.wait_for(address)


def open_from_context_menu(session, name):
    """Right-clicks the link and picks the menu's second item, "Open Link in New Window"."""
    session.click(name, button=3)
    wait_until(lambda: len(popup_windows(session)) > 0, 10,
               describe="the context menu to open")
    for key in ("Down", "Down", "Return"):
        session.display.run("xdotool", "key", key)


def popup_windows(session):
    """Override-redirect windows that are mapped: a popped-up menu."""
    out = session.display.run("xdotool", "search", "--onlyvisible", "--pid", session.program.pid,
                              check=False)
    return [w for w in out.split() if int(w) not in session.program.windows()]


@pytest.mark.parametrize("name, how", [
    ("away", "click"),
    ("blank", "click"),
    ("open", "click"),
    ("menu", "context-menu"),
])
def test_reaches_the_recorder(display, standin, launch, build_config, recorder, name, how):
    session = start(launch, build_config, standin, display)
    since = standin.mark()
    if how == "click":
        session.click(name)
    else:
        open_from_context_menu(session, name)
    via = "click" if name == "away" else name
    recorder.wait_for(f"{other_site(build_config)}other.html?via={via}", context=session.program.diagnostics)
    session.assert_stays(standin.mark())
    assert session.main_frame_loads(since) == []
    assert len(recorder.addresses()) == 1, recorder.addresses()


def test_a_dropped_link_reaches_the_recorder(display, standin, launch, build_config, recorder):
    session = start(launch, build_config, standin, display)
    address = f"{other_site(build_config)}other.html?via=drop"
    source = launch(build_config.binary("drag_source"), "--link", address)
    source.wait_output("ready")
    source_wid = source.wait_window()
    drag(display, source.client_geometry(source_wid).centre, session.point(EMPTY_SPOT))
    source.wait_output("drag-end")
    recorder.wait_for(address, context=lambda: f"{session.program.diagnostics()}\nsource: {source.stdout()}")
    session.assert_stays(standin.mark())


# The bar, found in a screenshot of the other site's solid page: the rows at the view's lower
# edge that are not the page's colour.
def find_bar(display, geometry):
    """(top, bottom) of the bar in screen rows, or None when the lower edge is the page's."""
    shot = screenshot.grab(display)
    x = geometry.x + geometry.width // 2
    bottom = geometry.y + geometry.height - 1
    if shot.pixel(x, bottom) in (*OTHER_PAGE, APP_BACKGROUND):
        return None
    top = bottom
    while top > geometry.y and shot.pixel(x, top - 1) not in OTHER_PAGE:
        top -= 1
    return (top, bottom) if top > geometry.y else None


def back_button(display, geometry, bar):
    """The middle of the bar's button: scanning its middle row leftwards from the right edge, the
    first pixel unlike the bar's own background is the button's right border."""
    shot = screenshot.grab(display)
    row = (bar[0] + bar[1]) // 2
    right = geometry.x + geometry.width - 1
    background = shot.pixel(right, row)
    x = right
    while x > geometry.x and shot.pixel(x, row) == background:
        x -= 1
    assert x > geometry.x + geometry.width // 2, "no button on the right half of the bar"
    return x - 12, row


def wait_for_bar(session):
    geometry = session.program.client_geometry(session.wid)
    bar = wait_until(lambda: find_bar(session.display, geometry), 15,
                     describe=lambda: f"the other-site bar; {session.program.diagnostics()}")
    height = bar[1] - bar[0] + 1
    assert 20 <= height <= 120, f"a bar {height} px high is not a slim bar"
    return geometry, bar


def go_back_to_the_application(session, build_config):
    geometry, bar = wait_for_bar(session)
    since = session.standin.mark()
    x, y = back_button(session.display, geometry, bar)
    session.display.run("xdotool", "mousemove", x, y, "click", 1)
    session.standin.wait_for_report(event_is("load", href=session.standin.url), since=since,
                                    context=session.program.diagnostics)
    # The application's own page: the bar is gone.
    wait_until(lambda: screenshot.grab(session.display).pixel(
        geometry.x + geometry.width // 2, geometry.y + geometry.height - 1) == APP_BACKGROUND, 10,
        describe="the bar to go once the application is back")


@pytest.mark.parametrize("name, lands_on", [
    ("redirect-stay", "other.html?via=redirect"),
    ("script", "other.html?via=script"),
])
def test_stays_in_the_view_with_a_way_back(display, standin, launch, build_config, recorder, name,
                                           lands_on):
    session = start(launch, build_config, standin, display)
    since = standin.mark()
    session.click(name)
    standin.wait_for_report(event_is("load", href=other_site(build_config) + lands_on), since=since,
                            context=session.program.diagnostics)
    go_back_to_the_application(session, build_config)
    assert recorder.addresses() == []
    assert session.program.windows() == [session.wid]


def test_the_bar_makes_room_and_hides_nothing_of_the_page(display, standin, launch, build_config, recorder):
    session = start(launch, build_config, standin, display)
    since = standin.mark()
    session.click("script")
    standin.wait_for_report(event_is("load", href=other_site(build_config) + "other.html?via=script"),
                            since=since, context=session.program.diagnostics)
    geometry, bar = wait_for_bar(session)
    # The page's foot stands right above the bar, whole: the view gave up the bar's height.
    shot = screenshot.grab(display)
    x = geometry.x + geometry.width // 2
    assert [shot.pixel(x, bar[0] - 1 - row) for row in range(6)] == [OTHER_FOOT] * 6
    assert shot.pixel(x, bar[0] - 7) == OTHER_BACKGROUND


def test_a_redirect_away_and_back_stays_in_the_view(display, standin, launch, build_config, recorder):
    session = start(launch, build_config, standin, display)
    since = standin.mark()
    session.click("redirect-back")
    standin.wait_for_report(event_is("load", href=standin.url + "?back"), since=since,
                            context=session.program.diagnostics)
    # It went through the other site on its way.
    assert any(e["request"] == f"/redirect?to={standin.url}?back" for e in standin.requests(since))
    assert recorder.addresses() == []
    assert session.program.windows() == [session.wid]


def test_a_link_in_a_cross_origin_frame_stays_in_the_frame(display, standin, launch, build_config,
                                                           recorder):
    session = start(launch, build_config, standin, display)
    frame = f"{other_site(build_config)}frame.html"
    standin.wait_for_report(event_is("load", href=frame, in_frame=True), context=session.program.diagnostics)
    # A frame takes clicks once it is painted, which may come a while after its load report.
    x, y = session.point((300, 440))
    screenshot.wait_for_uniform(display, xwindows.Rect(x, y, 20, 20), (120, 40, 90), 15)
    since = standin.mark()
    session.click("frame")
    standin.wait_for_report(event_is("load", href=frame + "?step=2", in_frame=True), since=since,
                            context=session.program.diagnostics)
    session.assert_stays(since)
    assert recorder.addresses() == []


def test_a_file_drop_after_the_bar_showed_reports_the_pointers_position(
        display, standin, launch, build_config, recorder, tmp_path):
    log = tmp_path / "probe.log"
    session = start(launch, build_config, standin, display, binary="shell_probe",
                    env={"TALLYGROVE_PROBE_LOG": str(log)})
    since = standin.mark()
    # The probe's window is smaller than the program's: this case is in its reach.
    session.click("script")
    standin.wait_for_report(event_is("load", href=other_site(build_config) + "other.html?via=script"),
                            since=since, context=session.program.diagnostics)
    wait_for_bar(session)
    dropped = tmp_path / "dropped.txt"
    dropped.write_text("dropped")
    source, source_wid = start_drag_source(launch, build_config.binary("drag_source"), dropped)
    target = (400, 200)
    drag(display, source.client_geometry(source_wid).centre, session.point(target))

    def drop_line():
        return next((line for line in log.read_text().splitlines()
                     if line.startswith("first drag-drop ")), None)
    line = wait_until(drop_line, 15, describe=lambda: f"the shell's drop; log: {log.read_text()}")
    # drag() ends one pixel past its target, where the pointer rests at the release.
    assert line.endswith(f" at={target[0] + 1},{target[1] + 1}"), line


def test_mailto_from_a_click_reaches_its_handler_and_an_unknown_scheme_does_not(
        display, standin, launch, build_config, recorder):
    session = start(launch, build_config, standin, display)
    since = standin.mark()
    session.click("unknown")
    session.click("mailto")
    recorder.wait_for("mailto:click@tallygrove.test", context=session.program.diagnostics)
    # Asked for in that order, so the unknown address was decided on first.
    assert recorder.addresses() == ["mailto:click@tallygrove.test"]
    wait_until(lambda: f"{UNKNOWN_SCHEME}:" in session.program.stderr(), 10,
               describe=lambda: f"a line naming the scheme; {session.program.diagnostics()}")
    assert "clicked" not in session.program.stderr(), "the line must not carry the address"
    session.assert_stays(since)


def test_mailto_from_a_script_does_not_reach_its_handler(display, standin, launch, build_config, recorder):
    session = start(launch, build_config, standin, display)
    since = standin.mark()
    session.click("script-mailto")
    standin.wait_for_report(event_is("script-mailto-tried"), since=since, context=session.program.diagnostics)
    geometry = session.program.client_geometry(session.wid)
    display.run("xdotool", "mousemove", *geometry.centre, "click", 1)
    recorder.wait_for("mailto:click-after@tallygrove.test", context=session.program.diagnostics)
    assert recorder.addresses() == ["mailto:click-after@tallygrove.test"]
    assert "not handing on a mailto: address" in session.program.stderr()
    assert "script@" not in session.program.stderr()
