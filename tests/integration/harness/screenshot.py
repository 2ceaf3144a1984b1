"""Screenshots of the whole X screen, read as RGB pixels."""

import io

from PIL import Image

from .waiting import wait_until


class Screenshot:
    def __init__(self, image):
        self.image = image.convert("RGB")

    @classmethod
    def from_bytes(cls, data):
        """A screenshot from an encoded image in any format Pillow reads (PPM, PNG, ...)."""
        with Image.open(io.BytesIO(data)) as image:
            return cls(image)

    @property
    def width(self):
        return self.image.width

    @property
    def height(self):
        return self.image.height

    def pixel(self, x, y):
        return self.image.getpixel((x, y))

    def _region(self, rect):
        if (rect.x < 0 or rect.y < 0 or rect.width <= 0 or rect.height <= 0
                or rect.x + rect.width > self.width or rect.y + rect.height > self.height):
            raise AssertionError(f"{rect} is not inside the {self.width}x{self.height} screenshot")
        return self.image.crop((rect.x, rect.y, rect.x + rect.width, rect.y + rect.height))

    def is_uniform(self, rect, colour):
        """True when every pixel of rect is exactly colour (an (r, g, b) tuple)."""
        # Each band's smallest and largest value are the colour's own only when all pixels are it.
        return self._region(rect).getextrema() == tuple((c, c) for c in colour)

    def colour_counts(self, rect):
        """How many pixels of each colour rect holds, most common first."""
        region = self._region(rect)
        counts = region.getcolors(maxcolors=region.width * region.height)
        return [(colour, n) for n, colour in sorted(counts, key=lambda entry: -entry[0])]

    def save_png(self, path):
        """Writes the screenshot as a PNG, for looking at after a failure."""
        self.image.save(path, format="PNG")


def grab(display):
    """The whole screen of display, as it is now."""
    data = display.run("import", "-window", "root", "-depth", "8", "ppm:-", text_output=False)
    return Screenshot.from_bytes(data)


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
