"""The pages' permission requests on the WebView2 view, under Wine against the simulated runtime,
which plays PermissionRequested as the engine raises it (the origin that asks, the kind, a deferral)
and logs the state the program set, whether the engine keeps it, and whether the engine's own
prompt would have come up:
  - the table of requests shared with the other platform (tests/shared/permission_cases.json), in
    one run, over the same site-permissions.json the other platform writes: each is allowed or
    refused without a question, or asked, in our question's words from the catalog;
  - asked once: our question, answered through the real dialog window, and a second request
    answered from memory; the answer kept in the file and read back after a restart;
  - the remembered answers changed and forgotten from the window menu's "Site Permissions…", and a
    forgotten one asked again."""

import gettext
import json
import pathlib

import pytest

from harness.waiting import wait_until

from simulated_runtime_session import APP, SimulatedRuntime, available
from test_engine_program import close
from wine_session import IDENTIFIER, PROGRAMS, is_main_window, press_keys_in, x_window_of

pytestmark = pytest.mark.skipif(not available(), reason="this tree was built without the WebView2 SDK")

PROGRAM = "tallygrove.exe"
TABLE = json.loads((pathlib.Path(__file__).parents[1] / "shared" / "permission_cases.json").read_text())
APPLICATION = TABLE["application"]
OTHER_SITE = TABLE["other_site"]
# COREWEBVIEW2_PERMISSION_KIND
KINDS = {"microphone": 1, "camera": 2, "location": 3, "notifications": 4, "clipboard_read": 6}
QUESTION = "Permission for Tallygrove"
ANSWERS = "Site Permissions"
NOTE = ("Tallygrove will remember your answer. You can change it later under \u201cSite Permissions\u2026\u201d "
        "in the window menu.")
ALLOW = "&Allow"
REFUSE = "&Don\u2019t Allow"


def remembered_file(answers):
    """The file as either platform writes it."""
    return {"version": 1, "origins": answers}


class Session:
    def __init__(self, wine, runtime, program):
        self.wine = wine
        self.runtime = runtime
        self.program = program

    @property
    def answers_path(self):
        return self.wine.roaming_folder().parent / "Local" / IDENTIFIER / "site-permissions.json"

    def remembered(self):
        return json.loads(self.answers_path.read_text())

    def request(self, permission, origin=APPLICATION):
        """The page asks, as Notification.requestPermission or getUserMedia would; returns its id."""
        request_id = self.runtime.new_id()
        self.runtime.send(**{"do": "permission", "id": request_id, "uri": f"{origin}/page.html",
                             "kind": KINDS[permission], "user": True})
        return request_id

    def settled(self, request_id):
        [entry] = self.runtime.wait_call("permission", lambda entry: entry["id"] == request_id,
                                         program=self.program)
        # Ours alone, whatever the answer: the engine neither prompts nor keeps it.
        assert not entry["engine_prompt"] and not entry["saves_in_profile"] and entry["handled"], entry
        return entry

    def answered_without_a_question(self, request_id):
        entry = self.settled(request_id)
        # Settled inside the engine's handler, before anything could be shown.
        assert not entry["deferred"], entry
        assert self.dialogs(QUESTION) == []
        return entry["state"]

    def dialogs(self, title):
        return [window for window in self.wine.windows() if window["class"] == "#32770" and window["text"] == title]

    def dialog(self, title):
        return self.wine.wait_window(lambda window: window["class"] == "#32770" and window["text"] == title,
                                     f"the dialog {title!r}", program=self.program)

    def gone(self, title):
        wait_until(lambda: self.dialogs(title) == [], 20, describe=f"the dialog {title!r} to go")

    def click(self, control):
        left, top, right, bottom = control["rect"]
        self.wine.display.run("xdotool", "mousemove", (left + right) // 2, (top + bottom) // 2, "click", "1")

    def answer_question(self, button):
        question = self.dialog(QUESTION)
        [control] = [child for child in question["children"] if child["class"] == "Button" and child["text"] == button]
        self.click(control)
        self.gone(QUESTION)

    def navigate(self, address):
        """The page's own script takes the view there."""
        self.runtime.send(**{"do": "navigate", "uri": address, "user": False, "redirect": False})
        self.runtime.wait_call("navigation", lambda entry: entry["uri"] == address, program=self.program)


@pytest.fixture
def runtime(tmp_path):
    return SimulatedRuntime(tmp_path / "simulation")


def start_session(wine, runtime, tmp_path, run=1, **env):
    program = wine.start(PROGRAM, tmp_path / f"stderr-{run}.txt", env=runtime.env(**env))
    wine.wait_window(is_main_window, "the main window", program=program)
    runtime.wait_call("navigation", lambda entry: entry["uri"] == APP and not entry["cancelled"], count=run,
                      program=program)
    return Session(wine, runtime, program)


def close_session(session):
    close(session.wine, session.program)
    assert session.runtime.live_objects_at_end() == 0, session.runtime.calls()[-8:]
    assert session.runtime.unimplemented() == []
    # The program never ran a modal loop inside the engine's handler.
    assert session.runtime.calls("held-while-a-handler-runs") == []


def texts_of(dialog):
    return [child["text"] for child in dialog["children"] if child["visible"] and child["text"]]


def test_the_shared_table_in_one_run_over_the_file_either_platform_writes(wine, runtime, tmp_path):
    with (PROGRAMS / "locale" / "fr" / "LC_MESSAGES" / "tallygrove.mo").open("rb") as catalog:
        french = gettext.GNUTranslations(catalog)
    microphone_question = french.gettext("Allow %s to use your microphone?") % "Tallygrove"
    assert microphone_question != "Allow Tallygrove to use your microphone?", "the catalog has no French for it"
    profile = wine.roaming_folder().parent / "Local" / IDENTIFIER
    profile.mkdir(parents=True)
    written = json.dumps(remembered_file(TABLE["remembered"]), indent=2) + "\n"
    (profile / "site-permissions.json").write_text(written)

    session = start_session(wine, runtime, tmp_path, LANGUAGE="fr")
    for case in TABLE["cases"]:
        if case["shown"] == "other_site":
            session.navigate(f"{OTHER_SITE}/elsewhere.html")
        request_id = session.request(case["permission"], TABLE[case["from"]])
        if case["outcome"] == "ask":
            question = session.dialog(french.gettext("Permission for %s") % "Tallygrove")
            assert microphone_question in texts_of(question), (case["name"], question)
            # Closed unanswered: refused this time, and nothing remembered.
            press_keys_in(wine.display, question["text"], "Escape")
            entry = session.settled(request_id)
            assert (entry["state"], entry["deferred"]) == ("deny", True), (case["name"], entry)
        else:
            assert session.answered_without_a_question(request_id) == case["outcome"], case["name"]
        if case["shown"] == "other_site":
            session.navigate(APP)
    assert (profile / "site-permissions.json").read_text() == written
    close_session(session)


def test_asked_once_then_answered_from_memory_and_after_a_restart(wine, runtime, tmp_path):
    session = start_session(wine, runtime, tmp_path)
    # Two requests while the question is up: one question answers both.
    first, second = session.request("notifications"), session.request("notifications")
    question = session.dialog(QUESTION)
    # Over the window, which it holds until answered.
    assert question["owner"] == next(window for window in wine.windows() if is_main_window(window))["hwnd"]
    texts = texts_of(question)
    assert "Allow Tallygrove to show notifications?" in texts and NOTE in texts, texts
    buttons = [child["text"] for child in question["children"] if child["class"] == "Button" and child["visible"]]
    assert buttons == [ALLOW, REFUSE], buttons
    session.answer_question(ALLOW)
    assert [session.settled(request)["state"] for request in (first, second)] == ["allow", "allow"]
    assert session.remembered() == remembered_file({APPLICATION: {"notifications": "allow"}})
    assert session.answered_without_a_question(session.request("notifications")) == "allow"

    # Enter alone refuses, and the refusal is remembered.
    request = session.request("camera")
    press_keys_in(wine.display, session.dialog(QUESTION)["text"], "Return")
    session.gone(QUESTION)
    assert session.settled(request)["state"] == "deny"
    # The close box answers nothing: refused this time, asked again the next.
    request = session.request("microphone")
    session.dialog(QUESTION)
    wine.display.run("wmctrl", "-i", "-c", hex(x_window_of(wine.display, QUESTION)))
    assert session.settled(request)["state"] == "deny"
    request = session.request("microphone")
    session.answer_question(ALLOW)
    assert session.settled(request)["state"] == "allow"
    remembered = {APPLICATION: {"notifications": "allow", "camera": "deny", "microphone": "allow"}}
    assert session.remembered() == remembered_file(remembered)
    close_session(session)

    session = start_session(wine, runtime, tmp_path, run=2)
    for permission, state in (("notifications", "allow"), ("camera", "deny"), ("microphone", "allow")):
        assert session.answered_without_a_question(session.request(permission)) == state, permission
    assert session.remembered() == remembered_file(remembered)
    close_session(session)


def open_site_permissions(session):
    """The window menu's last entry, from the keyboard, as a user reaches it. Openbox takes
    Alt+Space for its own menu, so the window is sent what Windows makes of that key."""
    main = next(window for window in session.wine.windows() if is_main_window(window))
    press_keys_in(session.wine.display, "Tallygrove")
    session.wine.probe("window-menu", main["hwnd"])
    session.wine.wait_window(lambda window: window["class"] == "#32768", "the window menu", program=session.program)
    session.wine.display.run("xdotool", "key", "Up", "Return")
    return session.dialog(ANSWERS)


def rows_of(dialog):
    """Each row's check box by its text, with the Forget button beside it."""
    buttons = [child for child in dialog["children"] if child["class"] == "Button" and child["visible"]]
    boxes = [button for button in buttons if button["text"].startswith("Allow ")]
    forgets = [button for button in buttons if button["text"] == "&Forget"]
    return {box["text"]: (box, next(forget for forget in forgets if forget["rect"][1] == box["rect"][1]))
            for box in boxes}


def test_answers_changed_and_forgotten_from_the_window_menu_and_asked_again(wine, runtime, tmp_path):
    profile = wine.roaming_folder().parent / "Local" / IDENTIFIER
    profile.mkdir(parents=True)
    (profile / "site-permissions.json").write_text(
        json.dumps(remembered_file({APPLICATION: {"notifications": "allow", "camera": "deny"}})))
    session = start_session(wine, runtime, tmp_path)

    dialog = open_site_permissions(session)
    rows = rows_of(dialog)
    notifications, camera = f"Allow Notifications for {APPLICATION}", f"Allow Camera for {APPLICATION}"
    assert sorted(rows) == sorted([notifications, camera]), texts_of(dialog)
    assert (rows[notifications][0]["checked"], rows[camera][0]["checked"]) == (True, False)

    # A change holds at once, for the page's next request.
    session.click(rows[camera][0])
    wait_until(lambda: session.remembered()["origins"][APPLICATION].get("camera") == "allow", 10,
               describe=lambda: f"the camera allowed in the file: {session.remembered()}")
    session.click(rows[notifications][1])
    wait_until(lambda: session.remembered() == remembered_file({APPLICATION: {"camera": "allow"}}), 10,
               describe=lambda: f"notifications forgotten in the file: {session.remembered()}")
    dialog = wait_until(lambda: (found := session.dialog(ANSWERS)) and notifications not in rows_of(found) and found,
                        10, describe="the forgotten row to go")
    assert list(rows_of(dialog)) == [camera]
    press_keys_in(wine.display, ANSWERS, "Escape")
    session.gone(ANSWERS)

    assert session.answered_without_a_question(session.request("camera")) == "allow"
    # Forgotten: asked again.
    request = session.request("notifications")
    session.answer_question(REFUSE)
    assert session.settled(request)["state"] == "deny"
    assert session.remembered() == remembered_file({APPLICATION: {"camera": "allow", "notifications": "deny"}})
    close_session(session)
