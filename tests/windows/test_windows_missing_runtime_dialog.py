"""The real tallygrove.exe where no WebView2 Runtime is installed (always so under Wine): the
"Error" task dialog as the window system shows it, each way of dismissing it, and its link."""

import html
import re

import pytest

from wine_session import TOOLS, is_error_dialog, press_keys_in, windows_path, x_window_of
from harness.waiting import wait_until

DOWNLOAD_ADDRESS = "https://developer.microsoft.com/en-us/microsoft-edge/webview2/"
PARAGRAPHS = [
    "Could not find the WebView2 Runtime.",
    "Make sure it is installed or download it from " + DOWNLOAD_ADDRESS,
    "You may have it installed on another user account, but it is not available for this one.",
]
FAILURE_LINE = "Failed to setup app: the WebView2 Runtime is not installed for this user\n"
LINK = re.compile(r'<a href="([^"]*)">([^<]*)</a>')


def start_until_dialog(wine, tmp_path):
    program = wine.start("tallygrove.exe", tmp_path / "stderr.txt")
    dialog = wine.wait_window(is_error_dialog, "the Error dialog", program=program)
    return program, dialog


def controls(dialog, class_name):
    return [child for child in dialog["children"] if child["class"] == class_name and child["visible"]]


def assert_ended_with_failure(wine, program, dialog):
    assert program.wait_exit() == 101, program.stderr()
    assert program.stderr() == FAILURE_LINE
    # No window of the program is left behind, the dialog included.
    assert [window for window in wine.windows() if window["pid"] == dialog["pid"]] == []


def test_the_dialog_shows_its_title_icon_paragraphs_and_one_ok_button(wine, tmp_path):
    program, dialog = start_until_dialog(wine, tmp_path)
    # The dialog is the program's only window: no main window stands behind it, and it has no owner.
    assert [window["text"] for window in wine.windows() if window["pid"] == dialog["pid"]] == ["Error"]
    assert dialog["owner"] == 0

    buttons = controls(dialog, "Button")
    assert [(button["text"], button["id"]) for button in buttons] == [("OK", 1)]
    icons = [child for child in controls(dialog, "Static") if child.get("icon") not in (None, "null")]
    assert [icon["icon"] for icon in icons] == ["error"]
    # No main instruction: the only text of the dialog is its content, in one link control.
    texts = [child["text"] for child in dialog["children"] if child["text"] and child["class"] != "Button"]
    [content] = controls(dialog, "SysLink")
    assert texts == [content["text"]]

    links = LINK.findall(content["text"])
    assert links == [(DOWNLOAD_ADDRESS, DOWNLOAD_ADDRESS)]
    shown = html.unescape(LINK.sub(lambda link: link.group(2), content["text"]))
    assert shown.split("\n\n") == PARAGRAPHS

    press_keys_in(wine.display, "Error", "Escape")
    assert_ended_with_failure(wine, program, dialog)


def press_escape(wine, dialog):
    press_keys_in(wine.display, "Error", "Escape")


def click_ok(wine, dialog):
    [ok] = [child for child in controls(dialog, "Button") if child["text"] == "OK"]
    left, top, right, bottom = ok["rect"]
    wine.display.run("xdotool", "mousemove", (left + right) // 2, (top + bottom) // 2, "click", "1")


def click_close_box(wine, dialog):
    # What the window manager sends when its close box is clicked.
    wine.display.run("wmctrl", "-i", "-c", hex(x_window_of(wine.display, "Error")))


@pytest.mark.parametrize("dismiss", [press_escape, click_ok, click_close_box], ids=lambda f: f.__name__)
def test_each_way_of_dismissing_ends_with_101_and_the_failure_line(wine, tmp_path, dismiss):
    program, dialog = start_until_dialog(wine, tmp_path)
    dismiss(wine, dialog)
    assert_ended_with_failure(wine, program, dialog)


def test_the_link_reaches_the_default_handler_and_the_dialog_stays(wine, tmp_path):
    record = tmp_path / "links.txt"
    handler = f'"{windows_path(TOOLS / "tallygrove-link-recorder.exe")}" "{windows_path(record)}" "%1"'
    wine.reg_add(r"HKCR\https\shell\open\command", None, handler)
    try:
        program, dialog = start_until_dialog(wine, tmp_path)
            # The keyboard's way to a link: Tab from OK to the link, then Return.
        press_keys_in(wine.display, "Error", "Tab", "Return")
        recorded = wait_until(lambda: record.exists() and record.read_text(), 20,
                              describe="the handler to record the link")
        # 1 is SW_SHOWNORMAL: the browser opens in a normal window.
        assert recorded == f"1 {DOWNLOAD_ADDRESS}\n"
        assert program.process.poll() is None
        assert any(is_error_dialog(window) for window in wine.windows())
        press_keys_in(wine.display, "Error", "Escape")
        assert_ended_with_failure(wine, program, dialog)
    finally:
        wine.reg_delete(r"HKCR\https\shell\open\command")
