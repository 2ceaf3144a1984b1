"""The installer's round trip under Wine: cpack makes it; a silent install puts the packaged files in
the user's own programs folder, a Start-menu shortcut to the program and an uninstall entry in "Apps",
all without administrator rights; the program starts through the shortcut and shows the view of the
simulated runtime; a silent uninstall takes away everything the installer put there and leaves what
the program made for the user, the profile and the window-state file."""

import os
import pathlib
import re
import struct
import subprocess
import zipfile

import pylnk
import pytest

from harness import processes
from simulated_runtime_session import SimulatedRuntime, available
from harness.waiting import wait_until
from wine_session import IDENTIFIER, SOURCE_DIR, STATE_FILE, is_main_window, windows_path, x_window_of

pytestmark = pytest.mark.skipif(not available(), reason="this tree was built without the WebView2 SDK")

BUILD_DIR = pathlib.Path(os.environ.get("TALLYGROVE_WINDOWS_BUILD_DIR", SOURCE_DIR / "build-windows"))
UNINSTALL_KEY = r"HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Tallygrove"
VERSION = re.search(r'set\(TALLYGROVE_VERSION "([^"]+)"', (SOURCE_DIR / "CMakeLists.txt").read_text()).group(1)


@pytest.fixture(scope="module")
def packages(tmp_path_factory):
    """The zip and the installer, made by one cpack run as a release would make them."""
    folder = tmp_path_factory.mktemp("package")
    subprocess.run(["cpack", "-B", str(folder)], cwd=BUILD_DIR, check=True, stdout=subprocess.DEVNULL)
    [archive] = folder.glob("Tallygrove-*-windows-x64.zip")
    [installer] = folder.glob("Tallygrove-*-windows-x64-setup.exe")
    return archive, installer


def packaged_files(archive):
    """The zip's files below its top folder, with Windows' separators."""
    with zipfile.ZipFile(archive) as package:
        return {name.split("/", 1)[1].replace("/", "\\") for name in package.namelist() if not name.endswith("/")}


def without_time_stamp(data):
    """A PE file's bytes with the link time of its file header and the checksum that covers it
    zeroed; other files as they are."""
    if not data.startswith(b"MZ"):
        return data
    header, = struct.unpack_from("<I", data, 0x3C)
    stamped = bytearray(data)
    for field in (header + 8, header + 24 + 64):
        stamped[field:field + 4] = bytes(4)
    return bytes(stamped)


def user_folder(wine):
    return wine.roaming_folder().parent.parent


# The user's temporary folders (Wine 8 sets TEMP to the one at the top). The uninstaller runs from a
# copy of itself there, which Windows deletes at the next restart, as NSIS asks it to.
TEMPORARY_FOLDERS = {("Temp",), ("AppData", "Local", "Temp")}


def files_under(folder):
    """Every file and folder below `folder`, as paths relative to it; the temporary folders left out."""
    found = set()
    for root, folders, files in os.walk(folder):
        relative = pathlib.Path(root).relative_to(folder)
        if relative.parts[:1] in TEMPORARY_FOLDERS or relative.parts[:3] in TEMPORARY_FOLDERS:
            continue
        found.update(str(relative / name) for name in folders + files)
    return found


def registry_values(wine, key):
    """{name: (type, data)} of a key's values; None when the key does not exist."""
    listed = wine.run("reg", "query", key, check=False)
    if listed.returncode != 0:
        return None
    values = {}
    for line in listed.stdout.splitlines():
        match = re.match(r"^\s+(\S+)\s+(REG_\w+)\s+(.*?)\s*$", line)
        if match:
            values[match.group(1)] = (match.group(2), match.group(3))
    return values


def check_installed_files(install_folder, archive):
    """The zip's files and the uninstaller, nothing else, with the zip's bytes; each package strips the
    program afresh, which stamps its time."""
    installed = {str(path.relative_to(install_folder)).replace("/", "\\")
                 for path in install_folder.rglob("*") if path.is_file()}
    assert installed == packaged_files(archive) | {"Uninstall.exe"}
    assert {"bin\\locale\\fr\\LC_MESSAGES\\tallygrove.mo", "bin\\locale\\de\\LC_MESSAGES\\tallygrove.mo"} <= installed
    with zipfile.ZipFile(archive) as package:
        for name in packaged_files(archive):
            packed = package.read(f"{archive.stem}/" + name.replace("\\", "/"))
            unpacked = (install_folder / name.replace("\\", "/")).read_bytes()
            assert without_time_stamp(unpacked) == without_time_stamp(packed), name


def check_uninstall_entry(wine, location):
    """The entry that "Apps" lists, per user, with what it shows and how it removes the program."""
    values = registry_values(wine, UNINSTALL_KEY)
    assert values == {
        "DisplayName": ("REG_SZ", "Tallygrove"),
        "DisplayVersion": ("REG_SZ", VERSION),
        "Publisher": ("REG_SZ", "quorvex"),
        "DisplayIcon": ("REG_SZ", location + "\\bin\\tallygrove.exe,0"),
        "InstallLocation": ("REG_SZ", location),
        "UninstallString": ("REG_SZ", f'"{location}\\Uninstall.exe"'),
        "QuietUninstallString": ("REG_SZ", f'"{location}\\Uninstall.exe" /S'),
        "NoModify": ("REG_DWORD", "0x1"),
        "NoRepair": ("REG_DWORD", "0x1"),
    }, values


def run_through_shortcut(wine, shortcut, runtime, tmp_path):
    """Starts what the shortcut points at, as a click in the Start menu does, and closes its window.
    `start` hands the shortcut to the shell and returns; the program's own end shows in the
    simulation's count of live objects, written as its last object goes."""
    launcher = processes.spawn(["wine", "start", wine_c_path(wine, shortcut)], env=wine.env | runtime.env(),
                               stderr=tmp_path / "start-stderr.txt")
    assert launcher.wait(30) == 0
    wine.wait_window(is_main_window, "the main window started through the shortcut")
    runtime.wait_call("Navigate")
    wine.display.run("wmctrl", "-i", "-c", hex(x_window_of(wine.display, "Tallygrove")))
    wait_until(lambda: runtime.live_objects_at_end() == 0, 30, describe=lambda: runtime.calls()[-5:])
    wine.wait_server()


def test_install_run_and_uninstall_leave_only_the_users_files(wine, packages, tmp_path):
    archive, installer = packages
    home = user_folder(wine)
    before = files_under(home)
    programs_folder_was_there = (home / "AppData" / "Local" / "Programs").exists()
    install_folder = home / "AppData" / "Local" / "Programs" / "Tallygrove"
    shortcut = home / "AppData" / "Roaming" / "Microsoft" / "Windows" / "Start Menu" / "Programs" / "Tallygrove.lnk"

    # /S: silent, as a deployment tool runs it. Nothing asks for administrator rights under Wine
    # either way; the manifest's level is checked below.
    wine.run(windows_path(installer), "/S", timeout=120)
    wine.wait_server()
    check_installed_files(install_folder, archive)

    link = pylnk.file()
    link.open(str(shortcut))
    try:
        assert link.local_path == wine_c_path(wine, install_folder / "bin" / "tallygrove.exe")
    finally:
        link.close()

    location = wine_c_path(wine, install_folder)
    check_uninstall_entry(wine, location)

    # The program runs from the shortcut and makes the user's files.
    run_through_shortcut(wine, shortcut, SimulatedRuntime(tmp_path / "simulation"), tmp_path)
    profile = home / "AppData" / "Local" / IDENTIFIER
    state_file = home / "AppData" / "Roaming" / IDENTIFIER / STATE_FILE
    assert profile.is_dir() and state_file.is_file()
    users_files = files_under(home) - before - files_under_install(home, install_folder, shortcut)

    # The uninstaller "Apps" would run, silently; it runs on from a copy of itself in the temporary
    # folder, so the prefix's server is waited for.
    wine.run(location + "\\Uninstall.exe", "/S", timeout=120)
    wine.wait_server()
    assert not install_folder.exists()
    if not programs_folder_was_there:
        assert not install_folder.parent.exists(), "the per-user programs folder, made by the installer, stays"
    assert not shortcut.exists()
    assert registry_values(wine, UNINSTALL_KEY) is None
    left = files_under(home) - before
    assert left == users_files
    assert profile.is_dir() and state_file.is_file()
    users_own = (str(profile.relative_to(home)), str(state_file.parent.relative_to(home)))
    assert all(path.startswith(users_own) for path in left), left


def files_under_install(home, install_folder, shortcut):
    """What the installer put under the user's folder, as paths relative to it."""
    relative = {str(install_folder.parent.relative_to(home)), str(shortcut.relative_to(home))}
    return relative | {str(path.relative_to(home)) for path in install_folder.parent.rglob("*")}


def wine_c_path(wine, path):
    """A path inside the prefix's drive C as Windows writes it."""
    return "C:\\" + str(path.relative_to(wine.path / "drive_c")).replace("/", "\\")


def test_the_installer_asks_for_no_administrator_rights(packages):
    _, installer = packages
    data = installer.read_bytes()
    manifest = data[data.index(b"<assembly"):data.index(b"</assembly>")]
    assert b'level="asInvoker"' in manifest, manifest
    assert b"requireAdministrator" not in manifest and b"highestAvailable" not in manifest
