"""The usual browser shortcuts for zoom and developer tools must do nothing in the program, while
the page itself still receives them (a web application may use the same keys for its own ends).

Each input's own report from the page is the control that the input arrived. What happened
afterwards is read from the page's viewport (measured by a later key), from the program's set of
windows (an inspector of its own) and from a screenshot of the window (an inspector docked inside
it takes part of the window and may leave innerWidth alone).

WebKitGTK binds none of the zoom keys today, so those cases pass with or without the program's zoom
lock. The lock itself is shown by a request that does change a view's zoom level: a GTK module in
the process sets it, and the bare loader, which has no lock, is the control that the request
reaches a page.
"""

import signal

import pytest

from harness.screenshot import grab, wait_for_uniform
from harness.standin import event_is, running_standin
from harness.waiting import wait_until

INPUT_TIMEOUT = 10.0
PAINT_TIMEOUT = 20.0
# A zoom or an inspector takes effect after the key is handled, so the result is read only once
# the page has run on for this many heartbeats (500 ms each) after the input's own report.
SETTLE_HEARTBEATS = 3
# A plain letter that nothing binds: its keydown report carries the viewport as it is then.
PROBE_KEY = "x"
APP_BLOCK = (18, 52, 86)  # The colour the stand-in's page fills its viewport with.
LABEL_MARGIN = 40  # The page's label sits in the top-left corner, inside this margin.
VIEWPORT_FIELDS = ("innerWidth", "devicePixelRatio", "visualViewportScale")


@pytest.fixture(scope="module")
def standin(build_config, tmp_path_factory):
    """One stand-in for all cases: the port is shared with other suites, and giving it up between
    cases would let them queue behind those suites' whole runs."""
    with running_standin(build_config, tmp_path_factory.mktemp("standin")) as started:
        yield started


def keydown(key, ctrl=False, shift=False):
    return event_is("keydown", key=key, ctrlKey=ctrl, shiftKey=shift)


def wheel(direction):
    """A wheel event with Ctrl held, scrolling up (direction -1) or down (+1)."""
    def matches(entry):
        client = entry["client"]
        return (client.get("event") == "wheel" and client.get("ctrlKey") is True
                and client.get("deltaY", 0) * direction > 0)
    matches.__doc__ = f"a Ctrl+wheel report with deltaY of sign {direction:+d}"
    return matches


def ctrl_wheel(button):
    return ["keydown", "ctrl", "click", button, "keyup", "ctrl"]


# (name, xdotool arguments, the report the page must send for it)
INPUTS = [
    ("ctrl+plus", ["key", "ctrl+plus"], keydown("+", ctrl=True, shift=True)),
    ("ctrl+equal", ["key", "ctrl+equal"], keydown("=", ctrl=True)),
    ("ctrl+keypad plus", ["key", "ctrl+KP_Add"], keydown("+", ctrl=True)),
    ("ctrl+minus", ["key", "ctrl+minus"], keydown("-", ctrl=True)),
    ("ctrl+keypad minus", ["key", "ctrl+KP_Subtract"], keydown("-", ctrl=True)),
    ("ctrl+wheel up", ctrl_wheel("4"), wheel(-1)),
    ("ctrl+wheel down", ctrl_wheel("5"), wheel(+1)),
    ("ctrl+shift+i", ["key", "ctrl+shift+i"], keydown("I", ctrl=True, shift=True)),
    ("f12", ["key", "F12"], keydown("F12")),
]


def viewport(report):
    return {name: report["client"].get(name) for name in VIEWPORT_FIELDS}


class FocusedProgram:
    """The program on the stand-in's page, painted, with the keyboard focus in the page."""

    def __init__(self, display, standin, launch, build_config, tmp_path, binary="program", args=(),
                 env=None):
        self.display = display
        self.standin = standin
        self.tmp_path = tmp_path
        since = standin.mark()
        self.program = launch(build_config.binary(binary), *args, env=env)
        self.load = standin.wait_for_report(event_is("load", href=standin.url), since=since,
                                            context=self.program.diagnostics)
        self.page_id = self.load["client"]["page_id"]
        self.wid = self.program.wait_window()
        self.windows = self.program.windows()
        # Control for the screenshot check: the page is seen filling the window before any input.
        wait_for_uniform(display, self.page_area(), APP_BLOCK, PAINT_TIMEOUT,
                         save_to=tmp_path / "before.png")
        display.run("xdotool", "mousemove", *self.program.client_geometry(self.wid).centre,
                    "click", "1")

    def page_area(self):
        return self.program.client_geometry(self.wid).inset(LABEL_MARGIN)

    def probe(self, since):
        """Presses the probe key and returns its report, the viewport as it is now."""
        self.display.run("xdotool", "key", PROBE_KEY)
        return self.standin.wait_for_report(keydown(PROBE_KEY), timeout=INPUT_TIMEOUT, since=since,
                                            context=self.program.diagnostics)

    def let_page_run(self, page_id):
        """Waits until the page has sent SETTLE_HEARTBEATS more heartbeats."""
        for _ in range(SETTLE_HEARTBEATS):
            self.standin.wait_for_report(event_is("alive", page_id=page_id),
                                         timeout=INPUT_TIMEOUT, since=self.standin.mark(),
                                         context=self.program.diagnostics)

    def assert_same_windows(self, name):
        assert self.program.windows() == self.windows, f"{name} changed the program's windows"

    def assert_page_fills_window(self, name):
        shot = grab(self.display)
        if not shot.is_uniform(self.page_area(), APP_BLOCK):
            shot.save_png(self.tmp_path / "after.png")
            raise AssertionError(f"after {name} the page no longer fills the window (an inspector "
                                 f"docked in it?); screenshot in {self.tmp_path / 'after.png'}")


@pytest.mark.parametrize("name, action, expected", INPUTS, ids=[i[0] for i in INPUTS])
def test_input_reaches_the_page_and_changes_nothing(display, standin, launch, build_config,
                                                     tmp_path, name, action, expected):
    focused = FocusedProgram(display, standin, launch, build_config, tmp_path)
    load = focused.load["client"]
    # The viewport before any shortcut, taken the same way as afterwards; the load report lacks
    # the visual viewport's scale.
    before = focused.probe(standin.mark())
    assert (before["client"]["innerWidth"], before["client"]["devicePixelRatio"]) == (
        load["innerWidth"], load["devicePixelRatio"])

    since = standin.mark()
    display.run("xdotool", *action)
    arrived = standin.wait_for_report(expected, timeout=INPUT_TIMEOUT, since=since,
                                      context=lambda: f"input {name!r}: "
                                                      f"{focused.program.diagnostics()}")
    assert arrived["client"]["page_id"] == focused.page_id
    focused.let_page_run(focused.page_id)
    # Before the probe key: a window of its own would take the keyboard focus from the page.
    focused.assert_same_windows(name)
    after = focused.probe(standin.mark())

    assert after["client"]["page_id"] == focused.page_id, f"{name} replaced the page"
    assert viewport(after) == viewport(before), (
        f"{name} changed the viewport from {viewport(before)} to {viewport(after)}")
    assert not [e for e in standin.reports(since) if e["client"].get("event") == "load"], (
        f"{name} reloaded the page")
    focused.assert_page_fills_window(name)


def test_context_menu_offers_no_inspector(display, standin, launch, build_config, tmp_path):
    """The engine adds "Inspect Element" as the last of its entries in a page's context menu when
    developer tools are on; otherwise its last entry is Reload. Ours, "Site Permissions…", follows
    them after a separator, which the keys pass over. So choosing the engine's last entry must
    reload the page, which also shows that the menu and the keys worked."""
    focused = FocusedProgram(display, standin, launch, build_config, tmp_path)
    display.run("xdotool", "click", "3")
    wait_until(lambda: not grab(display).is_uniform(focused.page_area(), APP_BLOCK),
               INPUT_TIMEOUT, describe="the context menu to appear over the page")
    since = standin.mark()
    display.run("xdotool", "key", "Up", "Up", "Return")

    def reloaded(entry):
        """a load report from a new page (the engine's last context menu entry was Reload)"""
        return (entry["client"].get("event") == "load"
                and entry["client"]["page_id"] != focused.page_id)

    reload = standin.wait_for_report(reloaded, timeout=INPUT_TIMEOUT, since=since,
                                     context=focused.program.diagnostics)
    assert reload["client"]["href"] == standin.url
    focused.let_page_run(reload["client"]["page_id"])
    focused.assert_same_windows("the context menu's last entry")
    focused.assert_page_fills_window("the context menu's last entry")


ZOOM_ASKED = 2.0


# (program, its arguments, the zoom level its view must hold after the request)
ZOOM_REQUESTS = [
    ("program", (), 1.0),
    # Control: without a lock the same request changes the zoom level and the page's viewport.
    ("bare_loader", ("{url}",), ZOOM_ASKED),
]


@pytest.mark.parametrize("binary, args, held", ZOOM_REQUESTS, ids=[r[0] for r in ZOOM_REQUESTS])
def test_zoom_level_set_inside_the_process_is_held(display, standin, launch, build_config,
                                                   tmp_path, binary, args, held):
    module = build_config.binary("zoom_from_outside")
    focused = FocusedProgram(display, standin, launch, build_config, tmp_path, binary=binary,
                             args=[a.format(url=standin.url) for a in args],
                             env={"GTK_MODULES": str(module)})
    program = focused.program
    before = focused.probe(standin.mark())

    program.send_signal(signal.SIGUSR2)  # The module's cue to set every view's zoom level.

    def answers():
        return [line for line in program.reports()
                if line.startswith("zoom-from-outside:")]

    wait_until(answers, INPUT_TIMEOUT,
               describe=lambda: f"the zoom module's answer; {program.diagnostics()}")
    assert answers() == [f"zoom-from-outside: asked {ZOOM_ASKED:.2f}, the view holds {held:.2f}"]
    focused.let_page_run(focused.page_id)
    after = focused.probe(standin.mark())

    assert after["client"]["page_id"] == focused.page_id
    # The page's CSS viewport narrows by the zoom factor.
    width = before["client"]["innerWidth"]
    assert after["client"]["innerWidth"] == int(width / held), (
        f"zoom level {held}: viewport went from {viewport(before)} to {viewport(after)}")
    if held == 1.0:
        assert viewport(after) == viewport(before)
