"""The WebView2 view's downloads, under Wine against the simulated runtime, whose bytes come from the
HTTPS stand-in: a download ends up whole in the user's Downloads folder (FOLDERID_Downloads); a
second one of the same name gets a name of its own and leaves the first untouched; one cut off part
way leaves no file under its final name, and no temporary file either; one still running when the
window closes is cancelled before the view closes, leaves nothing behind, and the close goes
through. Our bar, never the engine's flyout, says what became of each; its "Open" reaches the program
registered in the prefix for the file's type, and its "Show in Folder" Explorer on the file's
folder."""

import os
import pathlib
import socket
import types

import pytest

from harness.standin import running_standin
from harness.waiting import wait_until

from simulated_runtime_session import APP, SimulatedRuntime, available
from test_engine_program import close
from wine_session import SOURCE_DIR, HandlerRecord, bar_in, click, is_main_window, x_window_of

pytestmark = pytest.mark.skipif(not available(), reason="this tree was built without the WebView2 SDK")

PROGRAM = "tallygrove.exe"
BAR_CLASS = "TallygroveDownloadBar"
EXPLORER_CLASS = "ExplorerWClass"
PKI = pathlib.Path(os.environ.get("TALLYGROVE_TEST_PKI_DIR", SOURCE_DIR / "build-windows" / "test-pki"))
# The stand-in's bytes: the mark and a newline, repeated to the size asked for.
DEFAULT_SIZE = 65536
# The type the "Open" case registers a program for.
OPENED_TYPE = ".csv"


def body(mark, size=DEFAULT_SIZE):
    line = (mark + "\n").encode()
    return (line * (size // len(line) + 1))[:size]


def free_port():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


@pytest.fixture
def standin(tmp_path):
    """The stand-in on a port of its own: this file needs none of the application's pages."""
    config = types.SimpleNamespace(standin_dir=SOURCE_DIR / "tests" / "standin", pki_dir=PKI, app_port=None)
    with running_standin(config, tmp_path / "standin", port=free_port()) as server:
        yield server


@pytest.fixture
def downloads(wine):
    """The prefix user's Downloads folder, a folder of the test's own (Wine links it to the home
    folder), emptied after the test."""
    folder = wine.roaming_folder().parent.parent / "Downloads"
    if folder.is_symlink():
        folder.unlink()
    folder.mkdir(exist_ok=True)
    yield folder
    for left in folder.iterdir():
        left.unlink()


@pytest.fixture
def recorder(wine, tmp_path):
    """The recorder as the program for .csv files."""
    record = HandlerRecord(tmp_path / "opened.txt")
    wine.reg_add(rf"HKCR\{OPENED_TYPE}", None, "TallygroveTest.csv")
    wine.reg_add(r"HKCR\TallygroveTest.csv\shell\open\command", None, record.handler())
    yield record
    wine.reg_delete(rf"HKCR\{OPENED_TYPE}")
    wine.reg_delete(r"HKCR\TallygroveTest.csv")


class Session:
    def __init__(self, wine, runtime, standin, folder, tmp_path):
        self.wine = wine
        self.runtime = runtime
        self.standin = standin
        self.folder = folder
        # The folder as the program and the handlers name it.
        self.folder_text = f"C:\\users\\{folder.parent.name}\\Downloads"
        self.program = wine.start(PROGRAM, tmp_path / "stderr.txt", env=runtime.env())
        wine.wait_window(is_main_window, "the main window", program=self.program)
        runtime.wait_call("navigation", lambda entry: entry["uri"] == APP and not entry["cancelled"],
                          program=self.program)
        self.downloads = 0

    def download(self, query):
        """Starts the download of the stand-in's /download?query; returns the simulation's id for it."""
        self.downloads += 1
        self.runtime.send(**{"do": "download", "uri": f"{self.standin.url}download?{query}"})
        return self.downloads

    def started(self, download):
        [entry] = self.runtime.wait_call("download-started", lambda entry: entry["download"] == download,
                                         program=self.program)
        return entry

    def ended(self, download):
        """How the download first ended; a cancel that follows an interruption is noted after it."""
        return self.runtime.wait_call("download-state", lambda entry: entry["download"] == download,
                                      program=self.program)[0]

    def names(self):
        return sorted(path.name for path in self.folder.iterdir())

    def wait_file(self, name, expected):
        path = self.folder / name
        wait_until(lambda: path.is_file() and path.read_bytes() == expected, 30,
                   describe=lambda: f"{name} whole in {self.names()}; stderr: {self.program.stderr()}")

    def main_window(self):
        return next(window for window in self.wine.windows() if is_main_window(window))

    def bar(self):
        """The bar and its controls, left to right, or None while no bar shows."""
        return bar_in(self.main_window(), BAR_CLASS)

    def wait_bar(self, words):
        """Waits for the bar whose line is `words`; returns it and its controls."""
        def shown():
            found = self.bar()
            return found if found and found[1] and found[1][0]["text"] == words else None
        return wait_until(shown, 20, describe=lambda: f"the bar saying {words!r}; it shows {self.bar()}")

    def click(self, control):
        click(self.wine.display, control)


@pytest.fixture
def session(wine, standin, downloads, tmp_path):
    runtime = SimulatedRuntime(tmp_path / "simulation")
    return Session(wine, runtime, standin, downloads, tmp_path)


def end(session):
    close(session.wine, session.program)
    assert session.runtime.live_objects_at_end() == 0, session.runtime.calls()[-8:]
    assert session.runtime.unimplemented() == []


def full_height_bounds(session, width, height):
    return len([entry for entry in session.runtime.calls("put_Bounds") if entry["value"] == [0, 0, width, height]])


def test_downloads_get_names_of_their_own_and_only_whole_files_get_them(session, recorder):
    folder_text = session.folder_text
    first = session.download("name=report.csv&type=text/csv&mark=first")
    started = session.started(first)
    # Our bar, not the engine's flyout; the bytes go to a temporary file of ours in the Downloads folder.
    assert started["handled"] and not started["flyout"] and not started["cancelled"], started
    temporary = started["result_file_path"]
    assert temporary.lower().startswith(folder_text.lower() + "\\report.csv."), (temporary, folder_text)
    assert temporary.endswith(".part"), temporary
    assert session.ended(first)["state"] == "completed"
    session.wait_file("report.csv", body("first"))

    second = session.download("name=report.csv&type=text/csv&mark=second")
    assert session.ended(second)["state"] == "completed"
    session.wait_file("report (1).csv", body("second"))
    assert (session.folder / "report.csv").read_bytes() == body("first")
    assert session.names() == ["report (1).csv", "report.csv"]

    # The bar at the foot: its line, then "Open", "Show in Folder" and ×, as on Linux; the view
    # gives up the bar's height.
    bar, controls = session.wait_bar("\u201creport (1).csv\u201d was saved in Downloads.")
    assert [control["text"] for control in controls[1:]] == ["&Open", "Show in &Folder", "\u00d7"], controls
    width, height = session.main_window()["client"]
    bar_height = bar["rect"][3] - bar["rect"][1]
    assert bar["rect"][2] - bar["rect"][0] == width and 20 <= bar_height <= 120, bar
    session.runtime.wait_call("put_Bounds", lambda entry: entry["value"] == [0, 0, width, height - bar_height],
                              program=session.program)

    session.click(controls[1])
    recorder.wait_for(folder_text + "\\report (1).csv", session.program)
    # Wine's SHOpenFolderAndSelectItems opens its Explorer on the file's folder. It cannot be
    # recorded by a handler: Wine's "explore" of a folder passes no path to a registered command.
    session.click(controls[2])
    session.wine.wait_window(lambda window: window["class"] == EXPLORER_CLASS and window["text"] == "Downloads"
                             and window["visible"], "Explorer on the Downloads folder", program=session.program)
    assert recorder.opened() == [folder_text + "\\report (1).csv"]
    # Out of the way of the clicks below.
    session.wine.display.run("wmctrl", "-i", "-c", hex(x_window_of(session.wine.display, "Downloads")))

    cut = session.download("name=cut.bin&cut=1")
    assert session.started(cut)["handled"]
    ended = session.ended(cut)
    # The engine's reason for a transfer that breaks off: the network failed. The view cancels it,
    # so that the engine never resumes it by itself.
    assert ended["state"] == "interrupted" and ended["reason"] == 12, ended
    session.runtime.wait_call("Cancel", lambda entry: entry["download"] == cut and entry["state"] == "interrupted",
                              program=session.program)
    bar, controls = session.wait_bar("\u201ccut.bin\u201d could not be downloaded.")
    # Neither a half file under the final name nor a temporary one is left.
    wait_until(lambda: session.names() == ["report (1).csv", "report.csv"], 10,
               describe=lambda: f"only the two reports in {session.names()}")
    assert "the download of cut.bin failed: the network failed" in session.program.stderr()

    full_before = full_height_bounds(session, width, height)
    session.click(controls[-1])
    wait_until(lambda: session.bar() is None, 20, describe="the bar to go on \u00d7")
    session.runtime.wait_call("put_Bounds", lambda entry: entry["value"] == [0, 0, width, height],
                              count=full_before + 1, program=session.program)
    end(session)


def test_a_download_running_at_exit_is_cancelled_and_leaves_nothing(session):
    held = session.download("name=held.bin&hold=1&size=4194304")
    session.runtime.wait_call("download-bytes", lambda entry: entry["download"] == held, program=session.program)
    session.wait_bar("Downloading \u201cheld.bin\u201d\u2026")
    assert [name for name in session.names() if name.startswith("held.bin.") and name.endswith(".part")], \
        session.names()

    end(session)

    calls = session.runtime.calls()
    names = [entry["call"] for entry in calls]
    cancels = [at for at, entry in enumerate(calls) if entry["call"] == "Cancel" and entry["download"] == held]
    assert cancels, f"the running download was never cancelled: {calls[-12:]}"
    assert calls[cancels[0]]["state"] == "in-progress", calls[cancels[0]]
    # Cancelled while the view still stood, before its controller closed.
    assert cancels[0] < names.index("Close"), names
    assert session.names() == []
