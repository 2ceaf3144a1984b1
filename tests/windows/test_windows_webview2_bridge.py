"""The page bridge on the WebView2 view, with the simulated runtime playing the page: the same names
and origins as the Linux bridge tests, over the message channel (from the top document, a frame of
another site and a frame nested in it, each judged by the engine's Source of its own document and
answered on its own frame) and over our scheme (the Origin header, the preflight, the key checked
first), with the exact texts; the permissive build's request that goes through. Then the window
following its controller, and the view's answer to failed processes."""

import json
import re
import urllib.parse

import pytest

from simulated_runtime_session import APP, SimulatedRuntime, available
from test_engine_program import close
from wine_session import x_window_of

pytestmark = pytest.mark.skipif(not available(), reason="this tree was built without the WebView2 SDK")

APP_ORIGIN = APP.rstrip("/")
OTHER_PORT = "https://localhost:8444"


def acl(name):
    return f"Command {name} not allowed by ACL"


def not_found(name):
    return f"Command {name} not found"


def is_view_window(window):
    return window["class"] == "TallygroveWindow"


@pytest.fixture
def runtime(tmp_path):
    return SimulatedRuntime(tmp_path / "simulation")


def start(wine, runtime, tmp_path, program="tallygrove.exe"):
    started = wine.start(program, tmp_path / "stderr.txt", env=runtime.env())
    wine.wait_window(is_view_window, "the main window", program=started)
    runtime.wait_call("Navigate", program=started)
    [script] = runtime.calls("AddScriptToExecuteOnDocumentCreated")
    key = re.search(r'const key = "([^"]+)"', script["script"]).group(1)
    return started, key


def finish(wine, runtime, program):
    close(wine, program)
    assert runtime.live_objects_at_end() == 0, runtime.calls()[-8:]
    assert runtime.unimplemented() == []


# (frame, the sending document, name, arguments) -> the refusal the frame gets back. Frame 0 is the
# top document; frame 2 is another site's frame in it, and frame 3 a frame nested in frame 2.
MESSAGE_CASES = [
    (0, APP, "plugin:window|set_title", {"title": "Changed by the page"}, acl("plugin:window|set_title")),
    (0, APP + "deep/page?x=1", "plugin:window-state|save_window_state", {},
     acl("plugin:window-state|save_window_state")),
    (0, APP, "greet", {"name": "page"}, not_found("greet")),
    (0, APP, "plugin:window", {}, acl("plugin:window")),
    (0, APP, "plugin:bridge|fetch_channel_data", {"id": 7}, "channel 7 has no data queued"),
    (0, APP, "plugin:window-state|restore_state", {"flags": 70}, acl("plugin:window-state|restore_state")),
    (0, APP, "plugin:window-state|filename", {}, acl("plugin:window-state|filename")),
    # The explicit default port is the same origin; http, another port and a subdomain are not.
    (0, "https://localhost:443/", "greet", {}, acl("greet")),
    (0, "http://localhost:8443/", "greet", {}, acl("greet")),
    (0, OTHER_PORT + "/", "greet", {}, acl("greet")),
    (2, OTHER_PORT + "/frame.html", "greet", {}, acl("greet")),
    # A frame cannot pass itself off as the hosted page by what it puts in its arguments.
    (2, OTHER_PORT + "/frame.html", "greet", {"origin": APP_ORIGIN, "url": APP}, acl("greet")),
    (3, "https://nested.example/inner.html", "greet", {}, acl("greet")),
    (3, "https://nested.example/inner.html", "plugin:window|set_title", {}, acl("plugin:window|set_title")),
    # The nested frame's own document decides: one of the application's is the program's own.
    (3, APP + "inner.html", "greet", {}, not_found("greet")),
]


def post(runtime, key, frame, source, name, arguments, message_id):
    message = {"tallygroveBridge": True, "key": key, "id": message_id, "name": name, "args": json.dumps(arguments)}
    runtime.send(**{"do": "message", "frame": frame, "source": source, "json": json.dumps(message)})


def answers(runtime):
    replies = {}
    for entry in runtime.calls("PostWebMessageAsJson"):
        reply = json.loads(entry["json"])
        assert reply["id"] not in replies, f"two answers to {reply['id']}"
        replies[reply["id"]] = (entry["frame"], reply)
    return replies


def test_messages_are_judged_by_their_documents_source_and_answered_on_their_frame(wine, runtime, tmp_path):
    program, key = start(wine, runtime, tmp_path)
    runtime.send(**{"do": "frame", "id": 2, "parent": 0, "name": "other"})
    runtime.send(**{"do": "frame", "id": 3, "parent": 2, "name": "nested"})
    runtime.wait_call("add_Frame.WebMessageReceived", count=2, program=program)
    # A wrong key first: dropped without an answer; the requests after it are answered as usual.
    post(runtime, key[::-1], 0, APP, "greet", {}, 1000)
    for index, (frame, source, name, arguments, _) in enumerate(MESSAGE_CASES):
        post(runtime, key, frame, source, name, arguments, index)
    runtime.wait_call("PostWebMessageAsJson", count=len(MESSAGE_CASES), program=program)
    replies = answers(runtime)
    assert 1000 not in replies
    seen = {index: (frame, reply["ok"], reply["value"]) for index, (frame, reply) in replies.items()}
    assert seen == {index: (case[0], False, case[4]) for index, case in enumerate(MESSAGE_CASES)}
    assert program.stderr().count("key") == 1, program.stderr()
    finish(wine, runtime, program)


def request(runtime, key, name, origin=None, method="POST", body="{}", request_id=None):
    headers = {"Tallygrove-Bridge-Key": key, "Tallygrove-Bridge-Command": urllib.parse.quote(name, safe=""),
               "Content-Type": "application/json"}
    if origin is not None:
        headers["Origin"] = origin
    runtime.send(**{"do": "request", "id": request_id, "uri": "tallygrove-bridge://localhost/invoke",
                    "method": method, "headers": headers, "body": body, "kind": 1})


# (Origin header or None, name) -> (status, body) of the response.
PROTOCOL_CASES = [
    (APP_ORIGIN, "greet", 400, not_found("greet")),
    (APP_ORIGIN, "plugin:window|set_title", 400, acl("plugin:window|set_title")),
    (APP_ORIGIN, "plugin:window-state|save_window_state", 400, acl("plugin:window-state|save_window_state")),
    (OTHER_PORT, "greet", 400, acl("greet")),
    ("https://nested.example", "plugin:window|set_title", 400, acl("plugin:window|set_title")),
    (None, "greet", 400, "missing Origin header"),
    ("bad\u0001origin", "greet", 400, "Origin header value must be a string"),
    ("null", "greet", 400, "Origin header is not a valid URL"),
]


def test_requests_to_our_scheme_get_the_same_texts_and_a_wrong_key_no_response(wine, runtime, tmp_path):
    program, key = start(wine, runtime, tmp_path)
    [filtered] = runtime.calls("AddWebResourceRequestedFilterWithRequestSourceKinds")
    assert (filtered["uri"], filtered["context"], filtered["kinds"]) == ("tallygrove-bridge:*", 0, 0xFFFFFFFF)
    for index, (origin, name, _, _) in enumerate(PROTOCOL_CASES):
        request(runtime, key, name, origin, request_id=index)
    request(runtime, key[::-1], "greet", APP_ORIGIN, request_id=100)
    request(runtime, "", "greet", APP_ORIGIN, method="OPTIONS", body="", request_id=101)
    responses = {entry["request"]: entry for entry in
                 runtime.wait_call("response", count=len(PROTOCOL_CASES) + 2, program=program)}
    for index, (origin, _, status, text) in enumerate(PROTOCOL_CASES):
        assert (responses[index]["status"], responses[index]["body"]) == (status, text), index
    assert f"Access-Control-Allow-Origin: {APP_ORIGIN}" in responses[0]["headers"].split("\r\n")
    # The wrong key: the request ends with no response at all.
    assert responses[100] == {"call": "response", "request": 100, "none": True}
    # The preflight is answered without a key.
    assert responses[101]["status"] == 204
    assert "Access-Control-Allow-Headers: Tallygrove-Bridge-Key, Tallygrove-Bridge-Command, Content-Type" in \
        responses[101]["headers"].split("\r\n")
    finish(wine, runtime, program)


def test_the_permissive_build_lets_the_title_through(wine, runtime, tmp_path):
    program, key = start(wine, runtime, tmp_path, program="tallygrove-permissive-view.exe")
    post(runtime, key, 0, APP, "plugin:window|set_title", {"title": "Changed by the page"}, 1)
    runtime.wait_call("PostWebMessageAsJson", program=program)
    assert answers(runtime)[1] == (0, {"tallygroveBridge": True, "id": 1, "ok": True, "value": None})
    wine.wait_window(lambda window: is_view_window(window) and window["text"] == "Changed by the page",
                     "the new title", program=program)
    program.stop()


def bounds(runtime):
    return [tuple(entry["value"]) for entry in runtime.calls("put_Bounds")]


def test_the_controller_follows_resize_move_and_minimise(wine, runtime, tmp_path):
    program, _ = start(wine, runtime, tmp_path)
    assert bounds(runtime)[0] == (0, 0, 1280, 800)
    x_window = hex(x_window_of(wine.display, "Tallygrove"))
    wine.display.run("wmctrl", "-i", "-r", x_window, "-e", "0,-1,-1,1500,900")
    runtime.wait_call("put_Bounds", lambda entry: entry["value"] == [0, 0, 1500, 900], program=program)
    moves = len(runtime.calls("NotifyParentWindowPositionChanged"))
    wine.display.run("wmctrl", "-i", "-r", x_window, "-e", "0,200,150,-1,-1")
    runtime.wait_call("NotifyParentWindowPositionChanged", count=moves + 1, program=program)
    wine.display.run("xdotool", "windowminimize", "--sync", str(int(x_window, 16)))
    runtime.wait_call("put_IsVisible", lambda entry: entry["value"] is False, program=program)
    # A minimised window's empty client area never reaches the controller.
    assert all(width > 0 and height > 0 for _, _, width, height in bounds(runtime))
    wine.display.run("wmctrl", "-i", "-a", x_window)
    runtime.wait_call("put_IsVisible", lambda entry: entry["value"] is True, count=2, program=program)
    finish(wine, runtime, program)


def test_failed_processes_reload_then_restart_once_then_show_our_text(wine, runtime, tmp_path):
    program, _ = start(wine, runtime, tmp_path)
    for kind, count in ((1, 1), (2, 2)):  # a render process that exited, then one that hangs
        runtime.send(**{"do": "process-failed", "kind": kind})
        runtime.wait_call("Reload", count=count, program=program)
    runtime.send(**{"do": "process-failed", "kind": 0})  # the browser process exited
    runtime.wait_call("Navigate", count=2, program=program)
    assert len(runtime.calls("CreateWebViewEnvironmentWithOptionsInternal")) == 2
    runtime.send(**{"do": "process-failed", "kind": 0})
    wine.wait_window(lambda window: is_view_window(window) and any(
        child["class"] == "Static" and child["text"].startswith("The page stopped working")
        for child in window["children"]), "our text in place of the view", program=program)
    assert len(runtime.calls("CreateWebViewEnvironmentWithOptionsInternal")) == 2
    finish(wine, runtime, program)


def test_the_controller_gets_physical_pixels_at_150_percent(wine, runtime, tmp_path):
    wine.reg_add(r"HKCU\Control Panel\Desktop", "LogPixels", "144", kind="REG_DWORD")
    try:
        program, _ = start(wine, runtime, tmp_path)
        assert bounds(runtime)[0] == (0, 0, 1920, 1200)
        finish(wine, runtime, program)
    finally:
        wine.reg_delete(r"HKCU\Control Panel\Desktop", "LogPixels")
