"""The installed package's program, run once: its window shows the stand-in's page and our icon, and
the installed launcher and icon theme describe that window. Run by tests/packaging/install_and_run_deb.sh
after it has installed the package; not collected with the other GUI tests."""

from pathlib import Path

from PIL import Image

from harness.screenshot import wait_for_uniform
from harness.standin import event_is
from window_properties import desktop_entry, net_wm_icons, wm_class

APP_BLOCK = (18, 52, 86)  # The colour the stand-in's application page fills its viewport with.
INSTALLED_PROGRAM = Path("/usr/bin/tallygrove")
INSTALLED_LAUNCHER = Path("/usr/share/applications/com.quorvex.tallygrove.desktop")
HICOLOR = Path("/usr/share/icons/hicolor")


def test_installed_program_shows_the_page_and_its_icon(launch, build_config, standin, display, tmp_path):
    assert build_config.binary("program") == INSTALLED_PROGRAM
    since = standin.mark()
    program = launch(INSTALLED_PROGRAM)
    wid = program.wait_window()
    standin.wait_for_report(event_is("load", href=standin.url), since=since, context=program.diagnostics)
    wait_for_uniform(display, program.client_geometry(wid).inset(40), APP_BLOCK, timeout=20,
                     save_to=tmp_path / "window.png")

    entry = desktop_entry(INSTALLED_LAUNCHER)
    assert wm_class(display, wid)[1] == entry["StartupWMClass"]
    icon_file = HICOLOR / "32x32" / "apps" / f"{entry['Icon']}.png"
    with Image.open(icon_file) as image:
        expected = image.convert("RGBA").tobytes()
    assert net_wm_icons(display, wid) == {(32, 32): expected}

    program.close(wid)
    assert program.wait_exit() == 0, program.diagnostics()
