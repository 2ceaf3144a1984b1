#!/usr/bin/python3
"""Draws the Tallygrove mark at 16, 24, 32, 48, 64 and 256 pixels into resources/icons/.

The mark: a green tile holding four cream tally strokes of staggered height, a small grove, crossed
by the amber fifth stroke. Each size has its own layout on its own pixel grid, so that the strokes
of the small images fall on whole pixels instead of blurring between two; shapes are drawn eight
times larger and box-filtered down, which keeps whole-pixel edges sharp and smooths only the
rounded corners and the diagonal. Run it again after changing a layout; the images are committed.

Usage: draw_logo.py [OUTPUT_FOLDER]
"""

import pathlib
import sys
from dataclasses import dataclass

from PIL import Image, ImageDraw

OVERSAMPLE = 8
TILE = (31, 94, 67, 255)        # forest green
TILE_SHADE = (22, 72, 51, 255)  # the tile's lower edge, for a little depth at larger sizes
STROKE = (246, 238, 214, 255)   # cream
STRIKE = (242, 163, 58, 255)    # amber


@dataclass(frozen=True)
class Layout:
    """One size's drawing, in that size's own pixels."""
    size: int
    inset: float               # transparent margin around the tile
    radius: float              # the tile's corner radius
    strokes: tuple             # (left, top, right, bottom) of each tally stroke
    strike: tuple              # (x0, y0, x1, y1) of the diagonal's centre line
    strike_width: float
    shade: float = 0.0         # height of the darker band at the tile's foot


LAYOUTS = [
    # 16 px: 1-pixel strokes two pixels apart; the strike is the only diagonal.
    Layout(16, 0, 3, ((4, 5, 5, 13), (6, 3, 7, 13), (9, 4, 10, 13), (11, 6, 12, 13)),
           (2.5, 11.0, 13.5, 5.5), 1.6),
    Layout(24, 0, 4, ((6, 8, 8, 19), (9, 5, 11, 19), (13, 6, 15, 19), (16, 9, 18, 19)),
           (4.0, 16.5, 20.0, 8.5), 2.2),
    Layout(32, 1, 6, ((8, 10, 10, 25), (12, 6, 14, 25), (17, 8, 19, 25), (21, 12, 23, 25)),
           (5.0, 21.5, 27.0, 11.0), 2.8, 2),
    Layout(48, 1, 9, ((12, 15, 15, 38), (18, 9, 21, 38), (26, 12, 29, 38), (32, 18, 35, 38)),
           (7.0, 32.5, 41.0, 16.5), 4.0, 3),
    Layout(64, 2, 12, ((16, 20, 20, 50), (24, 12, 28, 50), (35, 16, 39, 50), (43, 24, 47, 50)),
           (9.5, 43.0, 54.5, 22.0), 5.0, 4),
    Layout(256, 8, 48, ((64, 80, 80, 200), (96, 48, 112, 200), (140, 64, 156, 200), (172, 96, 188, 200)),
           (38.0, 172.0, 218.0, 88.0), 19.0, 14),
]


def scaled(values):
    return [v * OVERSAMPLE for v in values]


def draw(layout):
    big = layout.size * OVERSAMPLE
    tile = Image.new("RGBA", (big, big), (0, 0, 0, 0))
    pen = ImageDraw.Draw(tile)
    box = scaled((layout.inset, layout.inset, layout.size - layout.inset, layout.size - layout.inset))
    box = [box[0], box[1], box[2] - 1, box[3] - 1]
    pen.rounded_rectangle(box, radius=layout.radius * OVERSAMPLE, fill=TILE)
    if layout.shade:
        # The shade is cut out of a second tile, so it follows the rounded corners.
        shade = Image.new("RGBA", (big, big), (0, 0, 0, 0))
        ImageDraw.Draw(shade).rounded_rectangle(box, radius=layout.radius * OVERSAMPLE, fill=TILE_SHADE)
        cut = int((layout.size - layout.inset - layout.shade) * OVERSAMPLE)
        tile.paste(shade.crop((0, cut, big, big)), (0, cut))
    for left, top, right, bottom in layout.strokes:
        x0, y0, x1, y1 = scaled((left, top, right, bottom))
        # Rounded tops make the strokes read as trunks at the larger sizes.
        width = x1 - x0
        pen.rectangle([x0, y0 + width // 2, x1 - 1, y1 - 1], fill=STROKE)
        pen.ellipse([x0, y0, x1 - 1, y0 + width - 1], fill=STROKE)
    x0, y0, x1, y1 = scaled(layout.strike)
    width = round(layout.strike_width * OVERSAMPLE)
    pen.line([x0, y0, x1, y1], fill=STRIKE, width=width)
    cap = width / 2
    for x, y in ((x0, y0), (x1, y1)):
        pen.ellipse([x - cap, y - cap, x + cap, y + cap], fill=STRIKE)
    return tile.resize((layout.size, layout.size), Image.BOX)


def main(argv):
    out = pathlib.Path(argv[1]) if len(argv) > 1 else pathlib.Path(__file__).resolve().parents[1] / "icons"
    out.mkdir(parents=True, exist_ok=True)
    for layout in LAYOUTS:
        image = draw(layout)
        assert image.mode == "RGBA" and image.size == (layout.size, layout.size)
        image.save(out / f"{layout.size}x{layout.size}.png", optimize=True)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
