"""Permission requests of the pages. The application's own page is asked about once, in a dialog of
ours; an allowed notification reaches the desktop's notification service; the answer outlives a
restart. Any other origin in the view is refused without a question, and so is a frame of another
origin inside the application's page."""

import json
from pathlib import Path

import pytest

from harness import bus_services
from harness.standin import event_is
from harness.waiting import wait_until
from harness.window_state import IDENTIFIER

DIALOG_TITLE = "Permission for Tallygrove"
SERVER = Path(__file__).resolve().parent / "harness" / "notification_server.py"


class NotificationServer:
    def __init__(self, log_path):
        self.log_path = log_path

    def notifications(self):
        return bus_services.read_lines(self.log_path)

    def wait_for(self, summary, count=1, context=None):
        wait_until(lambda: len([n for n in self.notifications() if n["summary"] == summary]) >= count, 30,
                   describe=lambda: f"{count} notification(s) {summary!r}, got {self.notifications()}"
                                    + (f"\n{context()}" if context else ""))


@pytest.fixture
def notification_server(display, tmp_path):
    """The desktop's notification service, on the test's own session bus."""
    with bus_services.running_service(SERVER, display, tmp_path, "notifications.jsonl") as log_path:
        yield NotificationServer(log_path)


def windows_named(display, name):
    out = display.run("xdotool", "search", "--onlyvisible", "--name", f"^{name}$", check=False)
    return [int(w) for w in out.split()]


def dialogs(display):
    return windows_named(display, DIALOG_TITLE)


class NotifyPage:
    """The program on the stand-in's notification page, with the keyboard in the page."""

    def __init__(self, launch, build_config, standin, display):
        self.standin = standin
        self.display = display
        since = standin.mark()
        self.program = launch(build_config.binary("program"))
        self.wid = self.program.wait_window()
        self.ready = standin.wait_for_report(event_is("notify-ready"), since=since,
                                             context=self.program.diagnostics)["client"]
        self.focus_page()

    def focus_page(self):
        geometry = self.program.client_geometry(self.wid)
        self.display.run("xdotool", "mousemove", *geometry.centre, "click", "1")

    def press(self, key):
        since = self.standin.mark()
        self.display.run("xdotool", "key", key)
        self.standin.wait_for_report(event_is("notify-key", key=key), since=since,
                                     context=self.program.diagnostics)
        return since

    def answer(self, since):
        return self.standin.wait_for_report(event_is("notify-answer"), since=since,
                                            context=self.program.diagnostics)["client"]

    def close(self):
        self.program.close(self.wid)
        assert self.program.wait_exit() == 0


def answer_dialog(display, program, keys):
    wid = wait_until(lambda: dialogs(display), 30,
                     describe=lambda: f"the dialog {DIALOG_TITLE!r}; {program.diagnostics()}")[0]
    display.run("xdotool", "windowactivate", "--sync", str(wid))
    display.run("xdotool", "key", keys)
    wait_until(lambda: not dialogs(display), 10, describe="the dialog to go")


def refuse_with_enter(page, display):
    since = page.press("n")
    # Enter alone answers with the default button, which refuses.
    answer_dialog(display, page.program, "Return")
    assert page.answer(since)["result"] == "denied"


def remembered(profile):
    return json.loads((profile.data_home / IDENTIFIER / "site-permissions.json").read_text())


@pytest.mark.standin_options("--root-page", "notify.html")
def test_allowed_notification_reaches_the_desktop_and_is_remembered(
        launch, build_config, standin, display, profile, notification_server):
    page = NotifyPage(launch, build_config, standin, display)
    assert (page.ready["permission"], page.ready["query"]) == ("default", "prompt")

    since = page.press("n")
    answer_dialog(display, page.program, "alt+a")
    assert page.answer(since)["result"] == "granted"
    notification_server.wait_for("Tallygrove test", context=page.program.diagnostics)
    # It carries the program's name. The program's configuration keeps the GTK application
    # identifier off, so the program claims no application id on the bus and the desktop entry
    # is the one the engine makes up.
    notification = notification_server.notifications()[0]
    assert notification["app_name"] == "Tallygrove", notification
    assert notification["desktop_entry"] != IDENTIFIER, notification
    assert remembered(profile) == {"version": 1, "origins": {standin.url.rstrip("/"): {"notifications": "allow"}}}
    page.close()

    # After a restart the page knows it may, and asking again asks nobody.
    page = NotifyPage(launch, build_config, standin, display)
    assert (page.ready["permission"], page.ready["query"]) == ("granted", "granted")
    since = page.press("n")
    assert page.answer(since)["result"] == "granted"
    notification_server.wait_for("Tallygrove test", count=2, context=page.program.diagnostics)
    assert dialogs(display) == []


@pytest.mark.standin_options("--root-page", "notify.html")
def test_a_refusal_is_remembered_and_a_damaged_file_asks_again(
        launch, build_config, standin, display, profile, notification_server):
    page = NotifyPage(launch, build_config, standin, display)
    refuse_with_enter(page, display)
    assert remembered(profile)["origins"][standin.url.rstrip("/")] == {"notifications": "deny"}
    page.close()

    # The engine shows a page a refusal as "not asked yet" ("default", "prompt"), so that a page
    # cannot tell a refusal from a fresh profile; asking again is refused without a question.
    page = NotifyPage(launch, build_config, standin, display)
    assert page.ready["permission"] != "granted" and page.ready["query"] != "granted"
    since = page.press("n")
    assert page.answer(since)["result"] == "denied"
    assert dialogs(display) == []
    page.close()

    (profile.data_home / IDENTIFIER / "site-permissions.json").write_text('{"version": 1, "origins": {')
    page = NotifyPage(launch, build_config, standin, display)
    assert (page.ready["permission"], page.ready["query"]) == ("default", "prompt")
    since = page.press("n")
    answer_dialog(display, page.program, "alt+a")
    assert page.answer(since)["result"] == "granted"
    notification_server.wait_for("Tallygrove test", context=page.program.diagnostics)


@pytest.mark.standin_options("--root-page", "notify.html")
def test_a_remembered_refusal_can_be_forgotten_and_the_question_comes_back(
        launch, build_config, standin, display, profile, notification_server):
    page = NotifyPage(launch, build_config, standin, display)
    refuse_with_enter(page, display)
    assert remembered(profile)["origins"] == {standin.url.rstrip("/"): {"notifications": "deny"}}

    # The page's context menu ends with the way to the remembered answers.
    geometry = page.program.client_geometry(page.wid)
    display.run("xdotool", "mousemove", *geometry.centre, "click", "3")
    answers = []

    def answers_dialog():
        if not answers:
            display.run("xdotool", "key", "Up", "Return")
        answers[:] = windows_named(display, "Site Permissions")
        return answers

    wait_until(answers_dialog, 15, interval=1.0,
               describe=lambda: f"the site permissions dialog; {page.program.diagnostics()}")
    display.run("xdotool", "windowactivate", "--sync", str(answers[0]))
    display.run("xdotool", "key", "alt+f")
    wait_until(lambda: remembered(profile)["origins"] == {}, 10,
               describe=lambda: f"the answer forgotten; file: {remembered(profile)}")
    display.run("xdotool", "key", "Escape")
    wait_until(lambda: not windows_named(display, "Site Permissions"), 10, describe="the dialog to go")

    # Asked again, and allowed this time. The window takes the keyboard back a moment after the
    # dialog has gone; a key sent before then is lost, so the key is sent again until it lands.
    since = standin.mark()

    def key_reached_the_page():
        page.focus_page()
        display.run("xdotool", "key", "n")
        return any(e["client"] == {"event": "notify-key", "key": "n", "page_id": page.ready["page_id"]}
                   for e in standin.reports(since))

    wait_until(key_reached_the_page, 30, interval=2.0,
               describe=lambda: f"the key n in the page; {page.program.diagnostics()}")
    answer_dialog(display, page.program, "alt+a")
    assert page.answer(since)["result"] == "granted"


@pytest.mark.standin_options("--root-page", "notify.html", "--extra-port", "8444")
def test_another_origin_is_refused_without_a_question(launch, build_config, standin, display, notification_server):
    page = NotifyPage(launch, build_config, standin, display)
    since = standin.mark()
    page.press("o")
    other = standin.wait_for_report(event_is("notify-ready"), since=since, context=page.program.diagnostics)
    assert other["client"]["href"] == f"https://localhost:{int(build_config.app_port) + 1}/notify.html"
    assert other["client"]["permission"] != "granted" and other["client"]["query"] != "granted"
    page.focus_page()
    since = page.press("n")
    assert page.answer(since)["result"] == "denied"
    assert dialogs(display) == []
    assert notification_server.notifications() == []


@pytest.mark.standin_options("--root-page", "notify-frame.html", "--extra-port", "8444")
def test_a_frame_of_another_origin_is_refused_without_a_question(
        launch, build_config, standin, display, notification_server):
    program = launch(build_config.binary("program"))
    wid = program.wait_window()
    ready = standin.wait_for_report(event_is("frame-host-ready"), context=program.diagnostics)["client"]
    standin.wait_for_report(event_is("notify-ready", framed=True), context=program.diagnostics)
    client = program.client_geometry(wid)
    scale = ready["devicePixelRatio"]
    frame = ready["frame"]

    # A click in the frame: the frame asks with the user's gesture.
    x = client.x + int((frame["left"] + frame["width"] / 2) * scale)
    y = client.y + int((frame["top"] + frame["height"] / 2) * scale)
    display.run("xdotool", "mousemove", str(x), str(y), "click", "1")
    answer = standin.wait_for_report(event_is("notify-answer", how="click"), context=program.diagnostics)["client"]
    assert answer["framed"] is True
    assert answer["result"] == "denied"
    assert dialogs(display) == []

    # The same click below the frame makes the page itself ask, and that is a question.
    y = client.y + int((frame["top"] + frame["height"] + 40) * scale)
    display.run("xdotool", "mousemove", str(x), str(y), "click", "1")
    answer_dialog(display, program, "alt+a")
    host = standin.wait_for_report(event_is("host-answer"), context=program.diagnostics)["client"]
    assert host["result"] == "granted"
    assert notification_server.notifications() == []
