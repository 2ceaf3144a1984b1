"""Every way start-up can fail ends the program with exit code 101 and its fixed report on
standard error; a missing browser engine is first explained to the user in the "Error" dialog."""

import functools
import os
import re
import shutil
import stat
import subprocess
import tempfile
from pathlib import Path

import pytest

from harness import xwindows
from harness.reports import find_report, program_reports
from harness.waiting import wait_until

FATAL = 101
ENGINE_LIBRARY = "/usr/lib/x86_64-linux-gnu/libwebkit2gtk-4.1.so.0"
ENGINE_HELPERS = "/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1"
ENGINE_SITE = "https://webkitgtk.org/"


def report_line(pattern):
    """A pattern for one whole report line, for find_report() among the program's reports."""
    return re.compile(rf"^{pattern}$")


def entry_report(message):
    """A report of the entry: the fixed message, the detail, and the place in the entry's source."""
    return report_line(rf"{re.escape(message)}: .+ \(at src/main/main\.cpp:\d+\)")


def assert_fatal(program, pattern):
    assert program.wait_exit() == FATAL, program.diagnostics()
    assert find_report(program.reports(), pattern), \
        f"no report matches {pattern.pattern}: {program.diagnostics()}"


# Other libraries' lines around the reports, as GLib writes them (a blank line before a warning),
# seen on machines where the tests once failed for them.
FOREIGN_LINES = [
    "",
    "(tallygrove:4242): dbind-WARNING **: 10:00:00.000: AT-SPI: Error retrieving accessibility bus "
    "address: org.freedesktop.DBus.Error.ServiceUnknown: The name org.a11y.Bus was not provided by "
    "any .service files",
    "",
    "** (WebKitWebProcess:2): WARNING **: 10:00:00.001: Can't connect to a11y bus: Could not connect: "
    "No such file or directory",
    "Gtk-Message: 10:00:00.002: Failed to load module \"canberra-gtk-module\"",
]


@pytest.mark.parametrize("pattern, report", [
    (entry_report("error while running Tallygrove desktop app"),
     "error while running Tallygrove desktop app: cannot open display :4242 (at src/main/main.cpp:61)"),
    (report_line(r"Failed to setup app: cannot load the engine module: .+"),
     "Failed to setup app: cannot load the engine module: libtallygrove-webkit.so: cannot open"),
])
@pytest.mark.parametrize("before, after", [(True, False), (False, True), (True, True)])
def test_reports_stand_alone_among_the_libraries_lines(pattern, report, before, after):
    text = "\n".join([*FOREIGN_LINES * before, report, *FOREIGN_LINES * after]) + "\n"
    assert program_reports(text) == [report]
    assert find_report(program_reports(text), pattern) == report
    # Control: the pattern holds the whole line, so a report cut short or extended does not match.
    assert not find_report(program_reports(text.replace(report, "x" + report)), pattern)


def test_only_the_libraries_blank_lines_go():
    # A blank line that no library line stands next to is the program's, and stays.
    assert program_reports("first\n\nsecond\n") == ["first", "", "second"]
    assert program_reports("first\n\n" + FOREIGN_LINES[1] + "\nsecond\n") == ["first", "second"]


def test_configuration_builder_failure_on_the_worker(launch, build_config, display):
    program = launch(build_config.binary("program_broken_address"))
    assert program.wait_exit() == FATAL, program.diagnostics()
    lines = program.reports()
    worker_report = re.compile(
        r'building the compiled-in configuration failed: hosted application address '
        r'"https://exa mple\.invalid:99999/" does not parse: .+ \(at src/main/main\.cpp:\d+\)')
    # The worker's own report, then the entry's line right after it, each once; the libraries may
    # print lines of their own around them.
    found = [i for i, line in enumerate(lines) if worker_report.fullmatch(line)]
    assert len(found) == 1, lines
    assert lines[found[0] + 1:found[0] + 2] == ["failed to create the generated configuration"], lines
    assert lines.count("failed to create the generated configuration") == 1, lines


def unused_uid():
    """A user id that owns no process, so that a process limit of 1 leaves no room for a thread."""
    busy = set()
    for entry in Path("/proc").iterdir():
        if entry.name.isdigit():
            try:
                busy.add(entry.stat().st_uid)
            except FileNotFoundError:
                pass
    return next(uid for uid in range(61000, 62000) if uid not in busy)


@pytest.fixture
def world_readable_copy():
    """The program copied where an unprivileged user can run it."""
    folder = Path(tempfile.mkdtemp(prefix="tallygrove-unprivileged-"))
    os.chmod(folder, 0o755)
    yield folder
    shutil.rmtree(folder)


@pytest.mark.skipif(os.geteuid() != 0, reason="switching to another user needs root")
def test_worker_thread_cannot_start(launch, build_config, display, world_readable_copy):
    binary = world_readable_copy / "tallygrove"
    shutil.copy(build_config.binary("program"), binary)
    os.chmod(binary, 0o755)
    uid = unused_uid()
    # The kernel counts threads against the user's process limit; root would be exempt.
    command = ["setpriv", f"--reuid={uid}", f"--regid={uid}", "--clear-groups", "--",
               "prlimit", "--nproc=1", str(binary)]
    program = launch(*command)
    assert_fatal(program, entry_report("unable to create thread with 8MiB stack"))
    assert find_report(program.reports(), "Resource temporarily unavailable"), program.diagnostics()


@pytest.mark.parametrize("display_value", ["", ":4242"])
def test_shell_cannot_be_built_without_a_display(launch, build_config, display, display_value):
    program = launch(build_config.binary("program"), env={"DISPLAY": display_value})
    assert_fatal(program, entry_report("error while running Tallygrove desktop app"))


def test_view_cannot_be_created_when_the_profile_folder_cannot(launch, build_config, display, standin,
                                                                tmp_path):
    blocker = tmp_path / "not-a-folder"
    blocker.write_text("a file where the data folder should be")
    program = launch(build_config.binary("program"), env={"XDG_DATA_HOME": str(blocker / "data")})
    assert_fatal(program, report_line(r"Failed to setup app: cannot create the profile folder "
                                      r".*com\.quorvex\.tallygrove: Not a directory"))
    # Positive control: the same launch with a usable data folder opens the window.
    good = launch(build_config.binary("program"))
    good.wait_window()


def test_view_cannot_be_created_without_the_engine_module(launch, build_config, display, tmp_path):
    lonely = tmp_path / "lonely"
    lonely.mkdir()
    shutil.copy(build_config.binary("program"), lonely / "tallygrove")
    program = launch(lonely / "tallygrove")
    assert_fatal(program, report_line(r"Failed to setup app: cannot load the engine module: .+"))


# How the engine is hidden from the program, without touching the machine: an empty helper folder,
# or the library itself replaced by an empty file.
HIDE_ENGINE = {
    "helpers": ["--tmpfs", ENGINE_HELPERS],
    "library": ["--ro-bind", "/dev/null", ENGINE_LIBRARY],
}
MISSING_REPORT = {
    "helpers": report_line(r"Failed to setup app: the browser engine's helper program "
                           r".*WebKitWebProcess is missing"),
    "library": report_line(r"Failed to setup app: the browser engine library is not installed: .+"),
}


def dialog_windows(display):
    out = display.run("xdotool", "search", "--onlyvisible", "--name", "^Error$", check=False)
    return [int(w) for w in out.split()]


def install_fake_browser(profile, tmp_path):
    """Makes a recording script the user's default handler for web addresses."""
    opened = tmp_path / "opened-addresses.txt"
    script = tmp_path / "fake-browser"
    script.write_text(f'#!/bin/sh\necho "$@" >> {opened}\n')
    script.chmod(script.stat().st_mode | stat.S_IXUSR)
    applications = profile.data_home / "applications"
    applications.mkdir(parents=True, exist_ok=True)
    (applications / "fake-browser.desktop").write_text(
        "[Desktop Entry]\nType=Application\nName=Fake Browser\n"
        f"Exec={script} %u\nMimeType=x-scheme-handler/http;x-scheme-handler/https;\n")
    (profile.config_home / "mimeapps.list").write_text(
        "[Default Applications]\nx-scheme-handler/https=fake-browser.desktop\n"
        "x-scheme-handler/http=fake-browser.desktop\n")
    return opened


def dismiss(display, dialog, how):
    if how == "escape":
        display.run("xdotool", "key", "Escape")
    elif how == "ok":
        display.run("xdotool", "key", "Return")
    else:
        display.run("wmctrl", "-i", "-c", hex(dialog))


def under_bwrap(*flags):
    """The command that runs a program under bwrap with these flags; append the program."""
    return ["bwrap", "--dev-bind", "/", "/", "--die-with-parent", *flags]


@functools.cache
def bubblewrap_refusal(*flags):
    """Why bwrap cannot run a program with these flags here, or None when it can. A test probes with
    exactly the flags it runs the program with: a kernel that lets root make the namespaces plain
    bwrap needs may still refuse it a user namespace (--unshare-user), as in a chroot or some
    containers. Plain bwrap needs no root on Debian 12, only a kernel that lets users make
    namespaces."""
    if shutil.which("bwrap") is None:
        return "bwrap is not installed (package bubblewrap)"
    probe = subprocess.run([*under_bwrap(*flags), "true"], capture_output=True, text=True, timeout=30)
    if probe.returncode != 0:
        return f"bwrap {' '.join(flags)} cannot make a sandbox here: {probe.stderr.strip()}"
    return None


def skip_unless_bwrap_runs(*flags):
    if refusal := bubblewrap_refusal(*flags):
        pytest.skip(refusal)


@pytest.mark.parametrize("hidden", sorted(HIDE_ENGINE))
@pytest.mark.parametrize("how", ["escape", "ok", "close-box"])
def test_missing_runtime_dialog_then_exit(launch, build_config, display, profile, tmp_path, hidden, how):
    skip_unless_bwrap_runs(*HIDE_ENGINE[hidden])
    opened = install_fake_browser(profile, tmp_path)
    # bwrap waits for the program as its parent; it must not leave it behind when it is ended.
    program = launch(*under_bwrap(*HIDE_ENGINE[hidden]), build_config.binary("program"))
    dialog = wait_until(lambda: dialog_windows(display), 30,
                        describe=lambda: f"the Error dialog; {program.diagnostics()}")[0]
    # Control for the check after the exit: the window manager lists the dialog while it is up.
    assert dialog in xwindows.managed_windows(display)
    # No page and no main window before the dialog is dismissed.
    titles = [program.title(w) for w in display.run("xdotool", "search", "--onlyvisible", "--name", ".",
                                                        check=False).split()]
    assert "Tallygrove" not in titles

    if how == "escape":
        # The link opens the default browser and leaves the dialog open.
        display.run("xdotool", "key", "shift+Tab")
        display.run("xdotool", "key", "Return")
        wait_until(lambda: opened.exists() and ENGINE_SITE in opened.read_text(), 15,
                   describe="the download page in the default browser")
        assert dialog_windows(display) == [dialog]

    dismiss(display, dialog, how)
    assert program.wait_exit() == FATAL, program.diagnostics()
    assert find_report(program.reports(), MISSING_REPORT[hidden]), program.diagnostics()
    # Nothing the program showed may be left on screen once it has ended.
    wait_until(lambda: xwindows.managed_windows(display) == [], 10,
               describe=lambda: f"no managed window, now {xwindows.managed_windows(display)}")


# The engine's sandbox needs user namespaces. Inside a user namespace of its own whose user is not
# its root, with further user namespaces forbidden (bwrap's --disable-userns), the program meets
# what a kernel or policy that denies them does to it: every web process dies at once.
DENY_USER_NAMESPACES = ["--unshare-user", "--uid", "1000", "--gid", "1000", "--disable-userns"]
SANDBOX_REPORT = report_line(r"Failed to setup app: the browser engine's sandbox cannot start: this system "
                             r"does not let the program create user namespaces \(.+\)")


# With a session bus the engine fails while it starts the sandbox's bus proxy; without one, the
# first web process itself dies before any page.
@pytest.mark.parametrize("bus", ["session-bus", "no-bus"])
def test_denied_sandbox_is_explained_then_exit(launch, build_config, display, standin, profile, tmp_path,
                                               bus):
    skip_unless_bwrap_runs(*DENY_USER_NAMESPACES)
    opened = install_fake_browser(profile, tmp_path)
    since = standin.mark()
    env = {"DBUS_SESSION_BUS_ADDRESS": None} if bus == "no-bus" else None
    program = launch(*under_bwrap(*DENY_USER_NAMESPACES), build_config.binary("program"), env=env)
    dialog = wait_until(lambda: dialog_windows(display), 60,
                        describe=lambda: f"the Error dialog; {program.diagnostics()}")[0]
    # The window that could show nothing is taken off the screen before the dialog shows: only the
    # dialog is left. A window hidden while its map request still waits at the window manager is
    # first managed and then let go, so the manager's list may name it for a moment.
    wait_until(lambda: xwindows.managed_windows(display) == [dialog], 5,
               describe=lambda: f"only the dialog managed, now {xwindows.managed_windows(display)}; "
                                f"{program.diagnostics()}")
    assert standin.reports(since) == [], "a page loaded although its web process could not start"
    # The link leads to the engine's site, as for a missing engine.
    display.run("xdotool", "key", "shift+Tab")
    display.run("xdotool", "key", "Return")
    wait_until(lambda: opened.exists() and ENGINE_SITE in opened.read_text(), 15,
               describe="the engine's site in the default browser")
    # The link keeps the focus, so Escape dismisses the dialog.
    dismiss(display, dialog, "escape")
    assert_fatal(program, SANDBOX_REPORT)
    wait_until(lambda: xwindows.managed_windows(display) == [], 10,
               describe=lambda: f"no managed window, now {xwindows.managed_windows(display)}")


def test_denied_user_namespaces_control(launch, build_config, display, standin):
    """Control for the test above: the same bwrap without --disable-userns lets the page load, so
    the dialog there comes from the denied namespaces and not from running under bwrap."""
    allowed = [arg for arg in DENY_USER_NAMESPACES if arg != "--disable-userns"]
    skip_unless_bwrap_runs(*allowed)
    since = standin.mark()
    program = launch(*under_bwrap(*allowed), build_config.binary("program"))
    standin.wait_for_report(lambda e: e["client"].get("event") == "load", since=since,
                            context=program.diagnostics)
    assert dialog_windows(display) == []
