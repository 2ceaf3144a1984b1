"""`cmake --install` makes a desktop program: the program and its engine module where the program
looks for it, a valid launcher, the icons in the hicolor theme and valid AppStream metainfo."""

import configparser
import os
import subprocess

import pytest
from PIL import Image

from conftest import IDENTIFIER

ICON_SIZES = [16, 24, 32, 48, 64, 256]


def desktop_entry(path):
    parser = configparser.ConfigParser(interpolation=None)
    parser.optionxform = str  # keys are case-sensitive
    parser.read(path, encoding="utf-8")
    return parser["Desktop Entry"]


def test_program_and_engine_module(install_tree):
    program = install_tree / "bin" / "tallygrove"
    assert program.is_file() and os.access(program, os.X_OK)
    # The program looks for its module in ../lib/tallygrove beside its own folder.
    module = program.parent.parent / "lib" / "tallygrove" / "libtallygrove-webkit.so"
    assert module.is_file()
    # The engine loads every module of this folder into its web processes: ours, and nothing else.
    extensions = module.parent / "web-extension"
    assert [p.name for p in extensions.iterdir()] == ["libtallygrove-bridge-extension.so"]
    assert {p.name for p in (install_tree / "bin").iterdir()} == {"tallygrove"}


def test_desktop_entry_is_valid_and_names_our_icon(install_tree):
    path = install_tree / "share" / "applications" / f"{IDENTIFIER}.desktop"
    checked = subprocess.run(["desktop-file-validate", str(path)], capture_output=True, text=True)
    assert checked.returncode == 0 and checked.stdout == "", checked.stdout + checked.stderr
    entry = desktop_entry(path)
    assert entry["Exec"] == "tallygrove"
    assert entry["Icon"] == IDENTIFIER
    # The class GTK gives the window: the program name with its first letter upper-cased.
    assert entry["StartupWMClass"] == "Tallygrove"


@pytest.mark.parametrize("size", ICON_SIZES)
def test_hicolor_icons_are_our_images(install_tree, source_dir, size):
    installed = install_tree / "share" / "icons" / "hicolor" / f"{size}x{size}" / "apps" / f"{IDENTIFIER}.png"
    assert installed.read_bytes() == (source_dir / "resources" / "icons" / f"{size}x{size}.png").read_bytes()
    with Image.open(installed) as image:
        assert image.size == (size, size)


def test_only_our_sizes_are_installed(install_tree):
    sizes = sorted(p.name for p in (install_tree / "share" / "icons" / "hicolor").iterdir())
    assert sizes == sorted(f"{s}x{s}" for s in ICON_SIZES)


def test_appstream_metainfo_is_valid(install_tree):
    path = install_tree / "share" / "metainfo" / f"{IDENTIFIER}.metainfo.xml"
    checked = subprocess.run(["appstreamcli", "validate", "--no-net", "--pedantic", str(path)],
                             capture_output=True, text=True)
    assert checked.returncode == 0, checked.stdout + checked.stderr
    # Pedantic hints are allowed; warnings and errors are not.
    assert not any(line[:2] in ("W:", "E:") for line in checked.stdout.splitlines()), checked.stdout
