"""Reading a window's icon and class as the X server holds them (xprop), for the identity tests."""

import configparser


def net_wm_icons(display, wid):
    """The images of _NET_WM_ICON as {(width, height): rgba bytes}, unpremultiplied as stored."""
    out = display.run("xprop", "-id", str(wid), "-notype", "-f", "_NET_WM_ICON", "32c", "_NET_WM_ICON")
    _, _, values = out.partition("=")
    numbers = [int(v) for v in values.replace(",", " ").split()]
    images = {}
    while numbers:
        width, height = numbers[0], numbers[1]
        argb = numbers[2:2 + width * height]
        if len(argb) != width * height:
            raise AssertionError(f"_NET_WM_ICON of {wid} is cut short: {out[:200]}")
        images[(width, height)] = b"".join(
            bytes(((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF, (p >> 24) & 0xFF)) for p in argb)
        numbers = numbers[2 + width * height:]
    return images


def wm_class(display, wid):
    """WM_CLASS as (instance, class)."""
    out = display.run("xprop", "-id", str(wid), "-notype", "WM_CLASS")
    _, _, values = out.partition("=")
    parts = [p.strip().strip('"') for p in values.split(",")]
    return tuple(parts)


def desktop_entry(path):
    parser = configparser.ConfigParser(interpolation=None)
    parser.optionxform = str
    parser.read(path, encoding="utf-8")
    return parser["Desktop Entry"]
