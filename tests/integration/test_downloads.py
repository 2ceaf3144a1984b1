"""Downloads that the page starts: each ends up whole in the download folder that the user's
user-dirs.dirs names, under a name of its own that never replaces a file; one cut off part way leaves
no file under its final name; one still running when the window closes leaves nothing at all, and
the close goes through."""

import os

import pytest

from harness import screenshot
from harness.processes import proc_stat
from harness.standin import event_is
from harness.waiting import wait_until

# The stand-in's bytes: the mark and a newline, repeated to the size asked for.
DEFAULT_SIZE = 65536


def body(mark, size=DEFAULT_SIZE):
    line = (mark + "\n").encode()
    return (line * (size // len(line) + 1))[:size]


def names_in(folder):
    return sorted(path.name for path in folder.iterdir())


def session_members(sid):
    """The processes still in a session: the program's web and network processes stay in it."""
    members = []
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            stat = proc_stat(int(entry))
            if stat and stat["sid"] == sid and stat["state"] != "Z":
                members.append(int(entry))
    return members


class DownloadPage:
    """The program on the stand-in's downloads page, with the keyboard in the page."""

    def __init__(self, launch, build_config, standin, display):
        self.standin = standin
        self.display = display
        self.program = launch(build_config.binary("program"))
        self.wid = self.program.wait_window()
        self.ready = standin.wait_for_report(event_is("downloads-ready"), context=self.program.diagnostics)
        geometry = self.program.client_geometry(self.wid)
        # A click on the page's empty middle gives the view the keyboard.
        display.run("xdotool", "mousemove", *geometry.centre, "click", "1")

    def press(self, key):
        """Sends key and waits until the page has it: the page starts that key's download."""
        since = self.standin.mark()
        self.display.run("xdotool", "key", key)
        report = self.standin.wait_for_report(event_is("download-key", key=key), since=since,
                                              context=self.program.diagnostics)
        # Still the same page: the download did not replace it.
        assert report["client"]["page_id"] == self.ready["client"]["page_id"]

    def wait_file(self, folder, name, expected):
        path = folder / name
        wait_until(lambda: path.is_file() and path.read_bytes() == expected, 30,
                   describe=lambda: f"{name} whole in {names_in(folder)}; {self.program.diagnostics()}")


@pytest.fixture
def page(launch, build_config, standin, display, download_folder):
    return DownloadPage(launch, build_config, standin, display)


@pytest.mark.standin_options("--root-page", "downloads.html")
def test_downloads_are_whole_and_never_replace_a_file(page, download_folder):
    kept = download_folder / "report.csv"
    kept.write_bytes(b"the user's own report\n")

    page.press("a")
    page.wait_file(download_folder, "report (1).csv", body("first"))
    page.press("b")
    page.wait_file(download_folder, "report (2).csv", body("second"))

    assert kept.read_bytes() == b"the user's own report\n"
    # No temporary file is left once both have their names.
    wait_until(lambda: names_in(download_folder) == ["report (1).csv", "report (2).csv", "report.csv"], 10,
               describe=lambda: f"only the three reports in {names_in(download_folder)}")


# Each way a page can hand over bytes: a type the engine cannot show (named by its address only),
# a blob, a data: address.
SAVED_CASES = [
    ("u", "export.tgx", body("export")),
    ("l", "notes.bin", b"made by the page\n"),
    ("d", "data.bin", b"data address\n"),
]


@pytest.mark.standin_options("--root-page", "downloads.html")
def test_what_the_engine_cannot_show_is_saved(page, download_folder):
    for key, name, expected in SAVED_CASES:
        page.press(key)
        page.wait_file(download_folder, name, expected)
    assert names_in(download_folder) == sorted(name for _, name, _ in SAVED_CASES)


@pytest.mark.standin_options("--root-page", "downloads.html")
def test_a_download_cut_off_leaves_no_file(page, download_folder):
    page.press("c")
    wait_until(lambda: "the download of cut.bin failed" in page.program.stderr(), 30,
               describe=lambda: f"the failure on stderr of {page.program.diagnostics()}")
    assert names_in(download_folder) == []
    # The program goes on: a later download still arrives.
    page.press("l")
    page.wait_file(download_folder, "notes.bin", b"made by the page\n")


@pytest.mark.standin_options("--root-page", "downloads.html")
def test_closing_during_a_download_leaves_nothing_and_is_not_held_up(page, download_folder):
    page.press("h")

    def filling():
        return any(path.name.startswith("held.bin") and path.stat().st_size > 0
                   for path in download_folder.iterdir())
    wait_until(filling, 30, describe=lambda: f"held.bin filling in {names_in(download_folder)}")
    assert not (download_folder / "held.bin").exists()

    page.program.close(page.wid)
    assert page.program.wait_exit() == 0
    # Gone at once, by the program itself...
    assert names_in(download_folder) == []
    # ...and nothing comes back from the engine's processes as they end after it.
    session = page.program.pid
    wait_until(lambda: not session_members(session), 20,
               describe=lambda: f"the engine's processes {session_members(session)} to end")
    assert names_in(download_folder) == []


def wait_for_the_bar(page, display):
    """Once a bar shows at the window's foot: (x, rows of the bar, the page's background), read
    from one screenshot, the background in the page's empty middle."""
    geometry = page.program.client_geometry(page.wid)
    x = geometry.x + geometry.width // 2
    middle = geometry.y + geometry.height // 2
    bottom = geometry.y + geometry.height - 1

    def bar():
        shot = screenshot.grab(display)
        background = shot.pixel(x, middle)
        if shot.pixel(x, bottom) == background:
            return None
        top = bottom
        while top > middle and shot.pixel(x, top - 1) != background:
            top -= 1
        return (range(top, bottom + 1), background) if top > middle else None

    rows, background = wait_until(bar, 15, describe=lambda: f"the download bar; {page.program.diagnostics()}")
    assert len(rows) < 120, f"a bar {len(rows)} px high"
    return x, rows, background


def page_is_where_the_bar_was(display, x, rows, background):
    shot = screenshot.grab(display)
    return all(shot.pixel(x, y) == background for y in rows)


@pytest.mark.standin_options("--root-page", "downloads.html")
def test_escape_closes_the_download_bar_and_leaves_no_strip(page, download_folder, display):
    page.press("a")
    page.wait_file(download_folder, "report.csv", body("first"))
    x, rows, background = wait_for_the_bar(page, display)
    # The page has nothing to focus: Tab takes the keyboard to the bar's first button, where a
    # finished download's bar stays until the user closes it.
    display.run("xdotool", "key", "Tab")
    display.run("xdotool", "key", "Escape")
    # Where the bar was, the page is drawn again at once: no grey strip until a resize. (Well
    # before the bar would go by itself.)
    wait_until(lambda: page_is_where_the_bar_was(display, x, rows, background), 6,
               describe=lambda: f"the page where the bar was; {page.program.diagnostics()}")


@pytest.mark.standin_options("--root-page", "downloads.html")
def test_a_saved_files_bar_goes_by_itself(page, download_folder, display):
    page.press("a")
    page.wait_file(download_folder, "report.csv", body("first"))
    x, rows, background = wait_for_the_bar(page, display)
    # Nobody touches it: it goes after a while, and the page has its room back.
    wait_until(lambda: page_is_where_the_bar_was(display, x, rows, background), 30,
               describe=lambda: f"the bar to go by itself; {page.program.diagnostics()}")
