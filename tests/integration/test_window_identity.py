"""The main window as the window manager and a dock see it: its icon (_NET_WM_ICON) is the default
window icon, and its class is the launcher's StartupWMClass."""

from PIL import Image

from harness.standin import event_is
from window_properties import desktop_entry, net_wm_icons, wm_class


def started(launch, build_config, standin):
    program = launch(build_config.binary("program"))
    since = standin.mark()
    wid = program.wait_window()
    standin.wait_for_report(event_is("load", href=standin.url), since=since, context=program.diagnostics)
    return program, wid


def test_window_icon_is_the_default_window_icon(launch, build_config, standin, display):
    program, wid = started(launch, build_config, standin)
    with Image.open(build_config.source_dir / "resources" / "icons" / "32x32.png") as image:
        expected = image.convert("RGBA").tobytes()
    icons = net_wm_icons(display, wid)
    assert list(icons) == [(32, 32)], list(icons)
    assert icons[(32, 32)] == expected


def test_window_class_matches_the_launcher(launch, build_config, standin, display):
    program, wid = started(launch, build_config, standin)
    entry = desktop_entry(build_config.source_dir / "resources" / "com.quorvex.tallygrove.desktop")
    instance, window_class = wm_class(display, wid)
    assert window_class == entry["StartupWMClass"]
    assert instance == "tallygrove"
