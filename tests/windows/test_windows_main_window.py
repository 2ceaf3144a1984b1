"""The main window as Win32 and the window system see it, with the test engine's program: its
title, frame and client area, its icon, its size limits, and physical pixels at a higher DPI."""

import pathlib

from PIL import Image

from wine_session import SOURCE_DIR, x_window_of
from harness.waiting import wait_until
from test_engine_program import close, main_window, start

# WS_CAPTION, WS_SYSMENU, WS_THICKFRAME, WS_MINIMIZEBOX, WS_MAXIMIZEBOX, WS_VISIBLE
FRAME_STYLE = 0x00C00000 | 0x00080000 | 0x00040000 | 0x00020000 | 0x00010000
VISIBLE = 0x10000000


def test_the_window_is_made_as_defined_with_the_view_filling_it(wine, tmp_path):
    program, window = start(wine, tmp_path)
    assert window["client"] == [1280, 800]
    assert window["style"] & (FRAME_STYLE | VISIBLE) == FRAME_STYLE | VISIBLE
    assert not window["maximized"] and not window["minimized"]
    [view] = window["children"]
    assert view["class"] == "TallygroveTestEngineView" and view["client"] == window["client"]
    close(wine, program)


def net_wm_icons(display, x_window):
    """Each image of _NET_WM_ICON as (width, height, [ARGB, ...])."""
    text = display.run("xprop", "-id", x_window, "-notype", "32c", "_NET_WM_ICON")
    numbers = [int(n) for n in text.split("=", 1)[1].replace(",", " ").split()]
    images = []
    while numbers:
        width, height = numbers[:2]
        images.append((width, height, numbers[2:2 + width * height]))
        numbers = numbers[2 + width * height:]
    return images


def png_argb(path):
    image = Image.open(path).convert("RGBA")
    return [(a << 24) | (r << 16) | (g << 8) | b for r, g, b, a in image.getdata()]


def test_the_window_shows_the_default_icon(wine, tmp_path):
    program, _ = start(wine, tmp_path)
    x_window = x_window_of(wine.display, "Tallygrove")
    icons = wait_until(lambda: net_wm_icons(wine.display, x_window), 10, describe="the window's icon")
    expected = png_argb(pathlib.Path(SOURCE_DIR) / "resources" / "icons" / "32x32.png")
    assert (32, 32, expected) in icons
    close(wine, program)


def test_the_client_area_keeps_its_minimum_and_has_no_maximum(wine, tmp_path):
    program, window = start(wine, tmp_path)
    wine.probe("size", window["hwnd"], 500, 400)
    wait_until(lambda: main_window(wine)["client"] == [900, 600], 10, interval=0.2,
               describe=lambda: f"the minimum size, now {main_window(wine)['client']}")
    wine.probe("size", window["hwnd"], 3000, 1900)
    wait_until(lambda: main_window(wine)["client"] == [3000, 1900], 10, interval=0.2,
               describe=lambda: f"the large size, now {main_window(wine)['client']}")
    close(wine, program)


def test_sizes_are_physical_pixels_at_150_percent(wine, tmp_path):
    wine.reg_add(r"HKCU\Control Panel\Desktop", "LogPixels", "144", kind="REG_DWORD")
    try:
        program, window = start(wine, tmp_path)
        assert window["client"] == [1920, 1200]
        wine.probe("size", window["hwnd"], 500, 400)
        wait_until(lambda: main_window(wine)["client"] == [1350, 900], 10, interval=0.2,
                   describe=lambda: f"the minimum size, now {main_window(wine)['client']}")
        close(wine, program)
    finally:
        wine.reg_delete(r"HKCU\Control Panel\Desktop", "LogPixels")
