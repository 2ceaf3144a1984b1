"""Screenshots of the whole X screen, read as RGB pixels."""

import collections
import struct
import zlib

from .waiting import wait_until


class Screenshot:
    def __init__(self, width, height, rgb):
        self.width = width
        self.height = height
        self.rgb = rgb  # Rows top to bottom, three bytes per pixel.

    def pixel(self, x, y):
        offset = (y * self.width + x) * 3
        return tuple(self.rgb[offset:offset + 3])

    def _row(self, rect, y):
        start = (y * self.width + rect.x) * 3
        return self.rgb[start:start + rect.width * 3]

    def _check_inside(self, rect):
        if (rect.x < 0 or rect.y < 0 or rect.width <= 0 or rect.height <= 0
                or rect.x + rect.width > self.width or rect.y + rect.height > self.height):
            raise AssertionError(f"{rect} is not inside the {self.width}x{self.height} screenshot")

    def is_uniform(self, rect, colour):
        """True when every pixel of rect is exactly colour (an (r, g, b) tuple)."""
        self._check_inside(rect)
        expected_row = bytes(colour) * rect.width
        return all(self._row(rect, y) == expected_row for y in range(rect.y, rect.y + rect.height))

    def colour_counts(self, rect):
        """How many pixels of each colour rect holds, most common first."""
        self._check_inside(rect)
        counts = collections.Counter()
        for y in range(rect.y, rect.y + rect.height):
            row = self._row(rect, y)
            counts.update(row[i:i + 3] for i in range(0, len(row), 3))
        return [(tuple(c), n) for c, n in counts.most_common()]

    def save_png(self, path):
        """Writes the screenshot as a PNG, for looking at after a failure."""
        stride = self.width * 3
        raw = b"".join(b"\0" + self.rgb[y * stride:(y + 1) * stride] for y in range(self.height))

        def chunk(kind, data):
            return (struct.pack(">I", len(data)) + kind + data
                    + struct.pack(">I", zlib.crc32(kind + data)))

        header = struct.pack(">IIBBBBB", self.width, self.height, 8, 2, 0, 0, 0)
        with open(path, "wb") as file:
            file.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header)
                       + chunk(b"IDAT", zlib.compress(raw, 1)) + chunk(b"IEND", b""))


def parse_ppm(data):
    """Reads a binary PPM (P6), 8 or 16 bits per sample, into a Screenshot."""
    fields = []
    pos = 0
    while len(fields) < 4:
        while data[pos:pos + 1].isspace():
            pos += 1
        if data[pos:pos + 1] == b"#":
            pos = data.index(b"\n", pos) + 1
            continue
        end = pos
        while not data[end:end + 1].isspace():
            end += 1
        fields.append(data[pos:end])
        pos = end
    magic, width, height, maxval = fields[0], int(fields[1]), int(fields[2]), int(fields[3])
    if magic != b"P6":
        raise ValueError(f"not a binary PPM: {magic!r}")
    pixels = data[pos + 1:]
    if maxval > 255:
        pixels = pixels[0::2]  # Keep the high byte of each big-endian sample.
    if len(pixels) < width * height * 3:
        raise ValueError("PPM data is shorter than its header says")
    return Screenshot(width, height, bytes(pixels[:width * height * 3]))


def grab(display):
    """The whole screen of display, as it is now."""
    data = display.run("import", "-window", "root", "-depth", "8", "ppm:-", text_output=False)
    return parse_ppm(data)


def wait_for_uniform(display, rect, colour, timeout, save_to=None):
    """Grabs the screen until rect is all colour (painting lags behind the page's load event).

    On timeout the last screenshot is saved to save_to (when given) and the message lists the
    colours that were there instead.
    """
    last = None

    def uniform():
        nonlocal last
        last = grab(display)
        return last.is_uniform(rect, colour)

    def describe():
        if save_to is not None:
            last.save_png(save_to)
        found = ", ".join(f"{c}x{n}" for c, n in last.colour_counts(rect)[:5])
        saved = f"; screenshot in {save_to}" if save_to else ""
        return f"{rect} to be all {colour}; it holds {found}{saved}"

    wait_until(uniform, timeout, interval=0.2, describe=describe)
    return last
