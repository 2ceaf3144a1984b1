"""The main window as a user first meets it: its title, its content size at scale 1 and 2, the
hosted application inside it, its minimum size, and that arguments and a second start change
nothing about it."""

import pytest

from harness import xwindows
from harness.screenshot import wait_for_uniform
from harness.standin import event_is
from harness.waiting import wait_until

APP_BLOCK = (18, 52, 86)  # The colour the stand-in's application page fills its viewport with.
# GTK names the window after the program's file: its instance as is, its class capitalised. The
# desktop file's StartupWMClass and the window manager's rules match on it.
WM_CLASS = ("tallygrove", "Tallygrove")


def start_on_standin(launch, build_config, standin, *args, env=None, profile=None):
    """The program on the stand-in, once its page has loaded; returns (program, window id)."""
    extra = {} if profile is None else {"profile": profile}
    program = launch(build_config.binary("program"), *args, env=env, **extra)
    since = standin.mark()
    wid = program.wait_window()
    standin.wait_for_report(event_is("load", href=standin.url), since=since, context=program.diagnostics)
    return program, wid


@pytest.mark.parametrize("scale, expected_size", [("1", (1280, 800)), ("2", (2560, 1600))])
def test_window_title_and_content_size(launch, build_config, standin, scale, expected_size):
    program, wid = start_on_standin(launch, build_config, standin, env={"GDK_SCALE": scale})
    assert program.title(wid) == "Tallygrove"
    assert xwindows.wm_class(program.display, wid) == WM_CLASS
    # Shown with the keyboard focus.
    wait_until(lambda: int(program.display.run("xdotool", "getactivewindow")) == wid, 10,
               describe="the window to take the focus")
    assert program.client_size(wid) == expected_size
    # The page sees the logical size, whatever the scale.
    load = standin.wait_for_report(event_is("load"))["client"]
    assert (load["innerWidth"], load["innerHeight"]) == (1280, 800)
    assert load["devicePixelRatio"] == int(scale)


def test_hosted_application_fills_the_window(launch, build_config, standin, display, tmp_path):
    program, wid = start_on_standin(launch, build_config, standin)
    client = program.client_geometry(wid)
    # The whole content area, less a margin for the page's caption text in the top-left corner.
    block = client.inset(40)
    wait_for_uniform(display, block, APP_BLOCK, timeout=20, save_to=tmp_path / "window.png")


def frame_size_request(display, wid, width, height):
    display.run("xdotool", "windowsize", wid, width, height)


@pytest.mark.parametrize("requested, expected", [
    ((1000, 700), (1000, 700)),   # obeyed: above the minimum
    ((500, 300), (900, 600)),     # both sides refused below the minimum
    ((800, 750), (900, 750)),     # each bound applies by itself
    ((1100, 400), (1100, 600)),
    ((3000, 1900), (3000, 1900)), # no largest size
])
def test_minimum_content_size(launch, build_config, standin, display, requested, expected):
    program, wid = start_on_standin(launch, build_config, standin)
    frame_size_request(display, wid, *requested)
    wait_until(lambda: program.client_size(wid) == expected, 10,
               describe=lambda: f"size {expected}, now {program.client_size(wid)}")


def test_arguments_change_nothing(launch, build_config, standin, display):
    # --display and --class are the toolkit's own options; the program must not hand them on.
    program, wid = start_on_standin(launch, build_config, standin, "--display=:99", "--class=X", "foo")
    assert program.title(wid) == "Tallygrove"
    assert program.client_size(wid) == (1280, 800)
    assert xwindows.wm_class(display, wid) == WM_CLASS
    assert program.is_running()


def test_second_instance_runs_on_its_own(launch, build_config, standin):
    first, first_window = start_on_standin(launch, build_config, standin)
    second, second_window = start_on_standin(launch, build_config, standin)
    assert first.pid != second.pid and first_window != second_window
    assert second.title(second_window) == "Tallygrove"
    # Closing the second leaves the first untouched.
    second.close(second_window)
    assert second.wait_exit() == 0
    assert first.is_running()
    # The X tools can miss windows while another client's windows are being destroyed, so the
    # first program's window list is read once the screen has settled.
    wait_until(lambda: first.windows() == [first_window], 10,
               describe=lambda: f"the first window alone, now {first.windows()}")
    assert first.title(first_window) == "Tallygrove"


@pytest.mark.parametrize("keys", ["ctrl+w", "ctrl+q"])
def test_ctrl_w_and_ctrl_q_close_the_window_and_end_with_0(launch, build_config, standin, display, keys):
    program, wid = start_on_standin(launch, build_config, standin)
    # With the keyboard in the page, which would otherwise have the keys.
    display.run("xdotool", "mousemove", *program.client_geometry(wid).centre, "click", "1")
    display.run("xdotool", "key", keys)
    assert program.wait_exit() == 0
