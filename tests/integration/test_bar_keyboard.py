"""The bars under the view, from the keyboard and a screen reader's side, with the real program.

Tab goes round the page's elements and the bars' buttons with no stop on the view itself; the
download bar shows its actions, then ×; stacked bars' buttons stand in columns; "Back to
Tallygrove" leaves the keyboard in the page; "Open" and "Show in Folder" reach the desktop's
default program and file manager, stand-ins of the test's own (a recorder in the profile's XDG
defaults, and org.freedesktop.FileManager1 on the test's session bus).

The focus is read through AT-SPI for our widgets and from the page's own reports for its elements.
The stand-in serves its keyboard page at / for this whole module, and the same site on the next
port: that is "the other site" (another origin of the same host).
"""

import contextlib
import os
import signal
from pathlib import Path

import pytest

from harness import accessibility, bus_services, default_browser
from harness.standin import event_is, running_standin
from harness.waiting import wait_until
from harness.web_processes import web_processes

FILE_MANAGER = Path(__file__).resolve().parent / "harness" / "file_manager.py"
SAVED = "saved.txt"
# Long enough for a key to reach the page and the page to report where its focus went.
STOP_TIMEOUT = 10


@pytest.fixture(scope="module")
def standin(build_config, tmp_path_factory):
    options = ("--root-page", "keyboard.html", "--extra-port", str(build_config.app_port + 1))
    with running_standin(build_config, tmp_path_factory.mktemp("standin"), options=options) as started:
        yield started


@pytest.fixture
def screen_reader(display, tmp_path):
    with accessibility.running_accessibility_bus(display, tmp_path):
        yield


def other_site(build_config):
    return f"https://localhost:{build_config.app_port + 1}/keyboard.html"


class Session:
    """The program on the keyboard page, with the keyboard in the page."""

    def __init__(self, display, standin, program, build_config):
        self.display = display
        self.standin = standin
        self.program = program
        self.build_config = build_config

    def key(self, key, page_hears=None):
        """Presses key; with page_hears, waits until the page at that address reports it."""
        since = self.standin.mark()
        self.display.run("xdotool", "key", key)
        if page_hears:
            self.standin.wait_for_report(event_is("page-key", key=key, href=page_hears), since=since,
                                         context=self.program.diagnostics)

    def to_the_other_site(self):
        since = self.standin.mark()
        self.key("o", page_hears=self.standin.url)
        self.standin.wait_for_report(event_is("load", href=other_site(self.build_config)), since=since,
                                     context=self.program.diagnostics)
        wait_until(lambda: "Back to Tallygrove" in accessibility.buttons(self.display, self.program), 15,
                   describe=lambda: f"the other-site bar; {self.program.diagnostics()}")

    def save_a_file(self, download_folder, href):
        self.key("s", page_hears=href)
        wait_until(lambda: (download_folder / SAVED).is_file(), 30,
                   describe=lambda: f"{SAVED} in {download_folder.name}; {self.program.diagnostics()}")
        wait_until(lambda: "Show in Folder" in accessibility.buttons(self.display, self.program), 15,
                   describe=lambda: f"the download bar; {self.program.diagnostics()}")

    def stop(self, since):
        """Where the keyboard is: a button's name, "page:ID" for an element of the page (the last
        one the page reported focused since since), or None for anything else."""
        focus = accessibility.focus(self.display, self.program)
        if focus is None:
            return None
        if focus["role"] == "push button":
            return focus["name"]
        if focus["role"] == accessibility.PAGE_ROLE:
            focused = [e["client"]["id"] for e in self.standin.reports(since)
                       if e["client"].get("event") == "page-focus"]
            return f"page:{focused[-1]}" if focused else None
        return None

    def tab_through(self, key, expected):
        """Presses key once for each stop in expected and checks that the keyboard lands there."""
        seen = []
        for stop in expected:
            since = self.standin.mark()
            self.key(key)
            seen.append(wait_until(lambda: self.stop(since) == stop and stop, STOP_TIMEOUT,
                                   describe=lambda: f"{key} to land on {stop!r} after {seen}; it is on "
                                                    f"{self.stop(since)!r}; {self.program.diagnostics()}"))


def start(launch, build_config, standin, display):
    since = standin.mark()
    program = launch(build_config.binary("program"))
    program.wait_window()
    standin.wait_for_report(event_is("load", href=standin.url), since=since, context=program.diagnostics)
    session = Session(display, standin, program, build_config)
    # The program has joined AT-SPI, and has the keyboard in the page.
    wait_until(lambda: accessibility.focus(display, program) is not None
               or accessibility.buttons(display, program) is not None, 15,
               describe=lambda: f"the program in AT-SPI; {program.diagnostics()}")
    return session


PAGE_ROUND = ["page:first", "page:last"]


def test_tab_goes_round_the_hosted_page_with_no_empty_stop(display, standin, launch, build_config,
                                                           screen_reader):
    session = start(launch, build_config, standin, display)
    session.tab_through("Tab", PAGE_ROUND * 2)
    session.tab_through("shift+Tab", ["page:first", "page:last", "page:first"])


def test_tab_goes_round_the_page_and_the_stacked_bars_with_no_empty_stop(
        display, standin, launch, build_config, screen_reader, download_folder):
    session = start(launch, build_config, standin, display)
    session.to_the_other_site()
    session.save_a_file(download_folder, other_site(build_config))
    bar_buttons = ["Open in Browser", "Back to Tallygrove", "Open", "Show in Folder", "Close"]
    session.tab_through("Tab", PAGE_ROUND + bar_buttons + PAGE_ROUND)
    session.tab_through("shift+Tab", ["page:first"] + bar_buttons[::-1] + ["page:last"])


def test_stacked_bars_buttons_stand_in_columns(display, standin, launch, build_config, screen_reader,
                                                download_folder):
    session = start(launch, build_config, standin, display)
    session.to_the_other_site()
    session.save_a_file(download_folder, other_site(build_config))
    buttons = accessibility.buttons(display, session.program)

    def right(name):
        return buttons[name]["x"] + buttons[name]["width"]

    # The download bar: its actions, then ×, left to right on one row.
    row = sorted(("Open", "Show in Folder", "Close"), key=lambda name: buttons[name]["x"])
    assert row == ["Open", "Show in Folder", "Close"], buttons
    assert len({buttons[name]["y"] for name in row}) == 1, buttons
    # The other-site bar stands above it, its buttons over the download bar's actions, edge on edge.
    assert buttons["Back to Tallygrove"]["y"] < buttons["Open"]["y"], buttons
    assert (buttons["Open in Browser"]["x"], right("Open in Browser")) == (buttons["Open"]["x"], right("Open"))
    assert (buttons["Back to Tallygrove"]["x"], right("Back to Tallygrove")) == \
        (buttons["Show in Folder"]["x"], right("Show in Folder"))


def test_back_to_tallygrove_leaves_the_keyboard_in_the_page(display, standin, launch, build_config,
                                                            screen_reader):
    session = start(launch, build_config, standin, display)
    session.to_the_other_site()
    # From the page's first element, Shift+Tab reaches the bar's last button.
    session.tab_through("Tab", ["page:first"])
    session.tab_through("shift+Tab", ["Back to Tallygrove"])
    since = standin.mark()
    session.key("Return")
    standin.wait_for_report(event_is("load", href=standin.url), since=since, context=session.program.diagnostics)
    wait_until(lambda: "Back to Tallygrove" not in accessibility.buttons(display, session.program), 10,
               describe="the bar to go once the application is back")
    # Typing reaches the application's page, and Tab its first element.
    session.key("x", page_hears=standin.url)
    session.tab_through("Tab", ["page:first"])


@contextlib.contextmanager
def busy_page(program):
    """The page's web process held still, as a page running a long script holds it: the keys
    pressed meanwhile wait for it, and their answers come back together."""
    held = web_processes(program)
    assert held, program.diagnostics()
    for pid in held:
        os.kill(pid, signal.SIGSTOP)
    try:
        yield
    finally:
        for pid in held:
            os.kill(pid, signal.SIGCONT)


def test_shift_tab_pressed_while_the_page_is_busy_lands_where_it_would_have(
        display, standin, launch, build_config, screen_reader):
    # Shift reaches the view before the Tab, but the page's answer for it comes back after the
    # Tab's: that late copy must not make the Tab look like one the page never had.
    session = start(launch, build_config, standin, display)
    session.to_the_other_site()
    session.tab_through("Tab", ["page:first"])
    since = standin.mark()
    with busy_page(session.program):
        session.key("shift+Tab")
    wait_until(lambda: session.stop(since) == "Back to Tallygrove", STOP_TIMEOUT,
               describe=lambda: f"shift+Tab to land on 'Back to Tallygrove'; it is on {session.stop(since)!r}; "
                                f"{session.program.diagnostics()}")


@pytest.mark.parametrize("key", ["Escape", "Return"])
def test_closing_the_download_bar_from_the_keyboard_leaves_the_keyboard_in_the_page(
        display, standin, launch, build_config, screen_reader, download_folder, key):
    session = start(launch, build_config, standin, display)
    session.save_a_file(download_folder, standin.url)
    session.tab_through("shift+Tab", ["page:last", "page:first", "Close"])
    session.key(key)
    wait_until(lambda: "Close" not in accessibility.buttons(display, session.program), 10,
               describe="the download bar to close")
    session.key("x", page_hears=standin.url)
    session.tab_through("Tab", ["page:first"])


@pytest.fixture
def file_manager(display, tmp_path):
    """The desktop's file manager, on the test's own session bus; gives the calls it got so far."""
    with bus_services.running_service(FILE_MANAGER, display, tmp_path, "file-manager.jsonl") as log_path:
        yield lambda: bus_services.read_lines(log_path)


def test_show_in_folder_asks_the_file_manager_to_select_the_file(
        display, standin, launch, build_config, screen_reader, download_folder, file_manager):
    session = start(launch, build_config, standin, display)
    session.save_a_file(download_folder, standin.url)
    accessibility.press(display, session.program, "Show in Folder")
    wait_until(file_manager, 15, describe=lambda: f"a call of the file manager; {session.program.diagnostics()}")
    assert file_manager() == [{"method": "ShowItems", "uris": [(download_folder / SAVED).as_uri()],
                               "startup_id": ""}]


def test_open_hands_the_file_to_its_default_program(display, standin, launch, build_config, screen_reader,
                                                     download_folder, profile, tmp_path):
    # The recorder is the profile's program for plain text, as a text editor would be.
    recorder = default_browser.install(profile, tmp_path / "opened.txt", schemes=(),
                                       mime_types=("text/plain",))
    session = start(launch, build_config, standin, display)
    session.save_a_file(download_folder, standin.url)
    accessibility.press(display, session.program, "Open")
    wait_until(recorder.addresses, 20, describe=lambda: f"the file at its program; {session.program.diagnostics()}")
    # GIO hands a local file over as its path.
    assert recorder.addresses() == [str(download_folder / SAVED)]
