"""The test rig on its own, with the engine's MiniBrowser in place of our program: X server and
window manager, the stand-in over verified HTTPS, the page's reports, screenshots, and a real drag
and drop. When these fail, the program tests on top of them cannot be trusted."""

import http.client
import io
import json
import socket
import ssl
import urllib.error
import urllib.request

import pytest
from PIL import Image

from harness.drag import drag, start_drag_source
from harness.screenshot import Screenshot, wait_for_uniform
from harness.standin import event_is, path_is, running_standin
from harness.waiting import wait_until
from harness.xwindows import Rect

MINIBROWSER = "/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser"
APP_BLOCK = (18, 52, 86)  # The colour the stand-in's application page fills its viewport with.
PAINT_TIMEOUT = 20.0


def fetch(url, *, data=None, headers=None):
    """One request with the system's default TLS context, which trusts only the installed CAs."""
    request = urllib.request.Request(url, data=data, headers=headers or {})
    try:
        with urllib.request.urlopen(request, context=ssl.create_default_context(), timeout=10) as r:
            return r.status, r.headers, r.read()
    except urllib.error.HTTPError as error:
        return error.code, error.headers, error.read()


def start_minibrowser(launch, standin):
    """MiniBrowser on the application page, once the page has reported its load."""
    browser = launch(MINIBROWSER, standin.url)
    load = standin.wait_for_report(event_is("load", href=standin.url), context=browser.diagnostics)
    return browser, browser.wait_window(), load["client"]


def view_rect(browser, wid, load):
    """MiniBrowser's web view: the bottom innerWidth x innerHeight of its window, under the toolbar."""
    client = browser.client_geometry(wid)
    return Rect(client.x, client.y + client.height - load["innerHeight"], load["innerWidth"],
                load["innerHeight"])


def test_display_is_large_managed_and_has_a_session_bus(display):
    assert display.screen_size() == (3840, 2160)
    assert display.window_manager_running()
    names = display.run("dbus-send", "--session", "--print-reply", "--dest=org.freedesktop.DBus",
                        "/org/freedesktop/DBus", "org.freedesktop.DBus.ListNames")
    assert "org.freedesktop.DBus" in names


@pytest.mark.parametrize("path, status, content_type", [
    ("/", 200, "text/html"),
    ("/set-cookie?value=abc", 200, "text/html"),
    ("/report-page", 200, "text/html"),
    ("/report.js", 200, "text/javascript"),
    ("/no-such-page", 404, "text/plain"),
    ("/../standin_server.py", 404, "text/plain"),
])
def test_standin_serves_over_verified_https(standin, path, status, content_type):
    got_status, headers, _ = fetch(standin.url.rstrip("/") + path)
    assert (got_status, headers.get_content_type()) == (status, content_type)
    assert headers["Cache-Control"] == "no-store"
    standin.wait_for_request(path_is(path))


@pytest.mark.parametrize("sent_cookie, expect_new_visit", [
    (None, True),
    ("other=1", True),
    ("tallygrove_visit=0123abcd", False),
    ("other=1; tallygrove_visit=0123abcd", False),
])
def test_visit_cookie_is_set_only_without_one(standin, sent_cookie, expect_new_visit):
    headers = {"Cookie": sent_cookie} if sent_cookie else {}
    _, response, _ = fetch(standin.url, headers=headers)
    set_cookie = response.get("Set-Cookie")
    if expect_new_visit:
        assert set_cookie is not None, "a first visit must get a visit cookie"
        name_value, *attributes = [part.strip() for part in set_cookie.split(";")]
        assert name_value.startswith("tallygrove_visit=") and len(name_value) > len("tallygrove_visit=")
        assert attributes == ["Max-Age=31536000", "Path=/", "Secure", "SameSite=Lax"]
    else:
        assert set_cookie is None
    assert standin.wait_for_request(path_is("/"))["cookie_header"] == sent_cookie


@pytest.mark.parametrize("options, accepts_drops", [((), False), (("--accept-drops",), True)])
def test_accept_drops_switch_marks_only_the_application_page(build_config, tmp_path, options,
                                                             accepts_drops):
    with running_standin(build_config, tmp_path / "standin", options=options) as server:
        pages = {path: fetch(server.url.rstrip("/") + path)[2] for path in ("/", "/report-page")}
    assert (b"data-accept-drops" in pages["/"]) == accepts_drops
    assert b"data-accept-drops" not in pages["/report-page"]


@pytest.mark.standin_options("--allow-go-away")
def test_going_away_ends_kept_alive_connections_and_refuses_new_ones(standin, build_config):
    away_seconds = 4
    kept = http.client.HTTPSConnection("localhost", build_config.app_port,
                                       context=ssl.create_default_context(), timeout=10)
    for _ in range(2):
        kept.request("GET", "/")
        response = kept.getresponse()
        response.read()
        assert response.status == 200 and not response.will_close
    assert fetch(standin.url + f"go-away?seconds={away_seconds}", data=b"")[0] == 204

    def refused():
        try:
            socket.create_connection(("localhost", build_config.app_port), timeout=2).close()
            return False
        except ConnectionRefusedError:
            return True
        except ConnectionResetError:
            # Caught in the listening socket's queue as it closed: the next one tells.
            return False

    wait_until(refused, away_seconds / 2, interval=0.05, describe=lambda: "the port refusing connections")
    # The connection kept alive from before is gone too: it does not go on serving.
    with pytest.raises((http.client.RemoteDisconnected, ConnectionError, ssl.SSLError)):
        kept.request("GET", "/")
        kept.getresponse().read()
    kept.close()
    # And the service comes back.
    wait_until(lambda: not refused(), away_seconds + 10, interval=0.2, describe=lambda: "the port back")
    assert fetch(standin.url)[0] == 200


def test_report_post_is_logged_with_request_headers(standin):
    body = json.dumps({"event": "load", "page_id": "feed"}).encode()
    status, _, _ = fetch(standin.url + "report", data=body,
                         headers={"Content-Type": "application/json", "Cookie": "a=b",
                                  "User-Agent": "rig-check"})
    assert status == 204
    entry = standin.wait_for_report(event_is("load", page_id="feed"))
    assert (entry["cookie_header"], entry["user_agent"]) == ("a=b", "rig-check")


def test_minibrowser_shows_the_application_page(display, standin, launch, tmp_path):
    browser, wid, load = start_minibrowser(launch, standin)

    assert "tallygrove_visit=" in load["cookie"], "the page should see the visit cookie"
    assert load["devicePixelRatio"] == 1 and load["userAgent"]
    assert browser.title(wid) == "Tallygrove stand-in"
    # The label sits in the top-left corner; everything past it is the solid block.
    view = view_rect(browser, wid, load)
    wait_for_uniform(display, Rect(view.x + 40, view.y + 40, view.width - 80, view.height - 80),
                     APP_BLOCK, PAINT_TIMEOUT, save_to=tmp_path / "screen.png")
    standin.wait_for_report(event_is("alive", page_id=load["page_id"]))


def test_set_cookie_page_sets_a_cookie_later_requests_carry(display, standin, launch):
    url = standin.url + "set-cookie?value=v123"
    browser = launch(MINIBROWSER, url)

    load = standin.wait_for_report(event_is("load", href=url), context=browser.diagnostics)

    assert "tallygrove_page=v123" in load["client"]["cookie"]
    # The report itself is a later request: the engine sent the cookie the page set.
    assert "tallygrove_page=v123" in load["cookie_header"]


# Input sent with xdotool and the report each must produce; this checks the page's probes that
# the program's input tests rely on. (Ctrl+wheel is not among them: MiniBrowser keeps it for its
# own zoom, so it never reaches the page here.)
INPUT_PROBES = [
    ("plain key", ["key", "a"], event_is("keydown", key="a", code="KeyA", ctrlKey=False)),
    ("ctrl key", ["key", "ctrl+b"], event_is("keydown", key="b", ctrlKey=True)),
    ("shift key", ["key", "shift+c"], event_is("keydown", key="C", shiftKey=True, ctrlKey=False)),
    ("wheel down", ["click", "5"], lambda e: e["client"].get("event") == "wheel"
        and e["client"]["deltaY"] > 0 and not e["client"]["ctrlKey"]),
]


def test_page_reports_keys_and_wheel(display, standin, launch):
    browser, wid, load = start_minibrowser(launch, standin)
    # A click in the page gives the web view the keyboard focus (MiniBrowser starts in its URL bar).
    display.run("xdotool", "mousemove", *view_rect(browser, wid, load).centre, "click", "1")
    for name, action, expected in INPUT_PROBES:
        since = standin.mark()
        display.run("xdotool", *action)
        entry = standin.wait_for_report(expected, timeout=10, since=since,
                                        context=lambda: f"input {name!r}")
        assert entry["client"]["page_id"] == load["page_id"], name


@pytest.mark.standin_options("--accept-drops")
def test_drag_source_drops_a_file_into_the_page(display, standin, launch, build_config, tmp_path):
    dropped = tmp_path / "dropped.html"
    dropped.write_text("<!DOCTYPE html><title>Dropped into the rig</title><p>dropped</p>")
    browser, browser_wid, load = start_minibrowser(launch, standin)
    source, source_wid = start_drag_source(launch, build_config.binary("drag_source"), dropped)

    drag(display, source.client_geometry(source_wid).centre,
         view_rect(browser, browser_wid, load).centre)

    drop = standin.wait_for_report(event_is("drop", page_id=load["page_id"]),
                                   context=source.diagnostics)
    assert "text/uri-list" in drop["client"]["types"]
    source.wait_output("drag-end dropped")


# Screenshots are checked pixel by pixel; a check that swapped axes or read the wrong region would
# let a wrong window pass. The images come encoded as the screen grab gives them.
def ppm(pixels, width, height):
    return f"P6\n{width} {height}\n255\n".encode() + b"".join(bytes(c) for c in pixels)


def png(pixels, width, height):
    image = Image.new("RGB", (width, height))
    image.putdata(pixels)
    out = io.BytesIO()
    image.save(out, format="PNG")
    return out.getvalue()


@pytest.mark.parametrize("encode", [ppm, png])
def test_uniform_check_sees_one_stray_pixel(encode):
    block, stray = APP_BLOCK, (18, 52, 87)
    pixels = [block] * 6
    pixels[5] = stray  # The bottom-right pixel of a 3x2 image.

    shot = Screenshot.from_bytes(encode(pixels, 3, 2))

    assert (shot.width, shot.height) == (3, 2)
    assert shot.pixel(2, 1) == stray and shot.pixel(2, 0) == block
    assert shot.is_uniform(Rect(0, 0, 3, 1), block)
    assert shot.is_uniform(Rect(0, 0, 2, 2), block)
    assert not shot.is_uniform(Rect(1, 1, 2, 1), block)
    assert shot.colour_counts(Rect(0, 0, 3, 2)) == [(block, 5), (stray, 1)]
