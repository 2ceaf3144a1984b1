"""The Windows program under Wine: a Wine prefix of a test file's own, the programs started in it,
the window probe that reads and drives their windows from inside Wine, and the recorder that stands
in for the programs the prefix hands addresses and files to."""

import json
import os
import pathlib
import shutil
import subprocess
import sys
import tempfile

SOURCE_DIR = pathlib.Path(os.environ.get("TALLYGROVE_SOURCE_DIR", pathlib.Path(__file__).parents[2]))
sys.path.insert(0, str(SOURCE_DIR / "tests" / "integration"))

from harness import processes  # noqa: E402
from harness.waiting import wait_until  # noqa: E402

PROGRAMS = pathlib.Path(os.environ.get("TALLYGROVE_WINDOWS_PROGRAMS", SOURCE_DIR / "build-windows" / "src" / "main"))
TOOLS = pathlib.Path(os.environ.get("TALLYGROVE_WINDOWS_TOOLS", SOURCE_DIR / "build-windows" / "tests" / "windows"))
IDENTIFIER = "com.quorvex.tallygrove"
STATE_FILE = ".window-state.json"
START_TIMEOUT = 30.0
# Windows' own key of the Evergreen WebView2 Runtime in EdgeUpdate.
RUNTIME_CLIENT = r"Microsoft\EdgeUpdate\Clients\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}"
MACHINE_RUNTIME_KEY = r"HKLM\SOFTWARE\WOW6432Node" + "\\" + RUNTIME_CLIENT
USER_RUNTIME_KEY = r"HKCU\SOFTWARE" + "\\" + RUNTIME_CLIENT


def windows_path(path):
    """Wine's Z: drive is the Unix root."""
    return "Z:" + str(path).replace("/", "\\")


class WinePrefix:
    """A Wine prefix made afresh for one test file; each test gets a new X display, so the Wine
    server is ended between tests and starts again with the next program."""

    def __init__(self, path):
        self.path = path
        self.display = None

    @property
    def env(self):
        env = processes.base_environment() | {
            "WINEPREFIX": str(self.path),
            "WINEDEBUG": "-all",
            # No .NET and no HTML engine: nothing here needs them.
            "WINEDLLOVERRIDES": "mscoree,mshtml=",
        }
        if self.display is not None:
            env |= self.display.env
        else:
            env.pop("DISPLAY", None)
        return env

    def create(self):
        self.run("wineboot", "-i", timeout=180)
        self.wait_server()

    def run(self, *argv, timeout=60, check=True):
        # Output goes through files, not pipes: the Wine server and the helper processes that a
        # command may start keep running past it, and would hold a pipe open.
        with tempfile.TemporaryFile() as stdout, tempfile.TemporaryFile() as stderr:
            process = subprocess.run(["wine", *map(str, argv)], env=self.env, stdin=subprocess.DEVNULL,
                                     stdout=stdout, stderr=stderr, timeout=timeout)
            stdout.seek(0)
            stderr.seek(0)
            result = subprocess.CompletedProcess(process.args, process.returncode,
                                                 stdout.read().decode(errors="replace"),
                                                 stderr.read().decode(errors="replace"))
        if check and result.returncode != 0:
            raise AssertionError(f"wine {' '.join(map(str, argv))} exited {result.returncode}: {result.stderr}")
        return result

    def wait_server(self):
        subprocess.run(["wineserver", "-w"], env=self.env, check=True, timeout=120)

    def start_server(self, wrap=()):
        """Starts this prefix's server through `wrap` (nsenter into a network namespace, say), to
        stay until stop_server(): the server makes the programs' sockets, so its namespace is
        theirs."""
        self.stop_server()
        subprocess.run([*wrap, "wineserver", "-p"], env=self.env, check=True, timeout=30)

    def stop_server(self):
        # -k ends the server of this prefix and the programs in it, no other.
        subprocess.run(["wineserver", "-k"], env=self.env, check=False, timeout=30)
        subprocess.run(["wineserver", "-w"], env=self.env, check=False, timeout=30)

    def reg_add(self, key, value, data, kind="REG_SZ", view32=False):
        """With view32, in the 32-bit view of the registry (WOW6432Node), where 32-bit software writes."""
        arguments = ["reg", "add", key, "/t", kind, "/d", data, "/f"] + (["/reg:32"] if view32 else [])
        arguments[3:3] = ["/ve"] if value is None else ["/v", value]
        # The server holds the registry: the next program in this prefix sees the value at once.
        self.run(*arguments)

    def reg_delete(self, key, value=None, view32=False):
        """Deletes the key, or only its value when one is named."""
        self.run("reg", "delete", key, *([] if value is None else ["/v", value]), "/f",
                 *(["/reg:32"] if view32 else []), check=False)

    def roaming_folder(self):
        users = list((self.path / "drive_c" / "users").glob("*/AppData/Roaming"))
        users = [folder for folder in users if folder.parent.parent.name != "Public"]
        assert len(users) == 1, f"expected one user's roaming folder, found {users}"
        return users[0]

    def forget_program_files(self):
        """Takes away what a program run left in the user's folders, for the next test."""
        shutil.rmtree(self.roaming_folder() / IDENTIFIER, ignore_errors=True)
        shutil.rmtree(self.roaming_folder().parent / "Local" / IDENTIFIER, ignore_errors=True)

    def state_file(self):
        return self.roaming_folder() / IDENTIFIER / STATE_FILE

    def start(self, program, stderr_path, env=None, wrap=()):
        """Starts a program of the build tree, or one at the path given; `env` adds variables, and
        `wrap` is a command that runs Wine (nsenter into a network namespace, say)."""
        return WindowsProgram(processes.spawn([*wrap, "wine", PROGRAMS / program], env=self.env | (env or {}),
                                              stderr=stderr_path), stderr_path)

    def probe(self, *arguments):
        result = self.run(TOOLS / "tallygrove-window-probe.exe", *arguments, check=False, timeout=30)
        if result.returncode != 0:
            raise AssertionError(f"window probe {arguments} failed: {result.stderr}")
        return result.stdout

    def windows(self):
        return json.loads(self.probe("list"))

    def wait_window(self, predicate, describe, timeout=START_TIMEOUT, program=None):
        def found():
            if program is not None and program.process.poll() is not None:
                raise AssertionError(f"the program ended with {program.process.returncode} before showing "
                                     f"{describe}: {program.stderr()}")
            matching = [window for window in self.windows() if predicate(window)]
            return matching[0] if matching else None
        return wait_until(found, timeout, interval=0.2, describe=describe)


class WindowsProgram:
    def __init__(self, process, stderr_path):
        self.process = process
        self.stderr_path = stderr_path

    def stderr(self):
        return self.stderr_path.read_text(errors="replace") if self.stderr_path.exists() else ""

    def wait_exit(self, timeout=START_TIMEOUT):
        try:
            return self.process.wait(timeout)
        except subprocess.TimeoutExpired:
            raise AssertionError(f"the program did not end within {timeout} s: {self.stderr()}") from None

    def stop(self):
        processes.stop(self.process)


def is_main_window(window):
    return window["class"] == "TallygroveWindow" and window["text"] == "Tallygrove"


def is_error_dialog(window):
    return window["class"] == "#32770" and window["text"] == "Error"


def x_window_of(display, title):
    """The X window Wine made for a toplevel, for acting on it through the window manager."""
    found = display.run("xdotool", "search", "--onlyvisible", "--name", f"^{title}$", check=False).split()
    return int(found[0]) if found else None


def press_keys_in(display, title, *keys):
    """Gives the window the keyboard focus, as a click on it would, then presses the keys: a key
    goes to whichever window has the focus, and a window that has just appeared may not have it
    yet."""
    x_window = wait_until(lambda: x_window_of(display, title), START_TIMEOUT, describe=f"the window {title!r}")
    display.run("xdotool", "windowactivate", "--sync", x_window)
    wait_until(lambda: display.run("xdotool", "getactivewindow", check=False).strip() == str(x_window), 10,
               describe=f"the window {title!r} to have the focus")
    for key in keys:
        display.run("xdotool", "key", key)


class HandlerRecord:
    """What the link recorder (tools/link_recorder.cpp), registered in the prefix as the handler of
    a scheme or a file type, was started with: a line a start, the window state it was asked to
    show in, then the address or file it was given."""

    def __init__(self, path):
        self.path = path

    def handler(self):
        """The command to register: the recorder, writing to this record, with what it opens."""
        return f'"{windows_path(TOOLS / "tallygrove-link-recorder.exe")}" "{windows_path(self.path)}" "%1"'

    def opened(self):
        if not self.path.exists():
            return []
        return [line.split(" ", 1)[1] for line in self.path.read_text().splitlines() if line]

    def wait_for(self, wanted, program):
        return wait_until(lambda: wanted in self.opened(), 30,
                          describe=lambda: f"the recorder to get {wanted}; it has {self.opened()}; "
                                           f"stderr: {program.stderr()}")


def bar_in(window, bar_class):
    """A bar of ours in `window` (the probe's record of a toplevel, with its children) and its
    visible texts and buttons, left to right; None while no such bar shows."""
    children = window["children"]
    bars = [child for child in children if child["class"] == bar_class and child["visible"]]
    if not bars:
        return None
    left, top, right, bottom = bars[0]["rect"]
    inside = [child for child in children if child["class"] in ("Static", "Button") and child["visible"]
              and left <= child["rect"][0] and child["rect"][2] <= right
              and top <= child["rect"][1] and child["rect"][3] <= bottom]
    return bars[0], sorted(inside, key=lambda child: child["rect"][0])


def click(display, control):
    """A click in the middle of a control, by its place on the screen."""
    left, top, right, bottom = control["rect"]
    display.run("xdotool", "mousemove", (left + right) // 2, (top + bottom) // 2, "click", "1")
