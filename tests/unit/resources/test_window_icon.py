"""The default window icon compiled into the program is the 32 px icon image, pixel for pixel,
decoded here by PIL independently of the build's own decoder; and the six icon images are what the
icon group and the desktop need."""

import subprocess

import pytest
from PIL import Image

SIZES = [16, 24, 32, 48, 64, 256]


def compiled_icon(configuration_dump, tmp_path):
    out = tmp_path / "icon.rgba"
    said = subprocess.run([configuration_dump, "window-icon", out], check=True, capture_output=True,
                          text=True).stdout.strip()
    return said, out.read_bytes()


def test_compiled_icon_equals_the_decoded_32px_image(configuration_dump, icon_folder, tmp_path):
    said, compiled = compiled_icon(configuration_dump, tmp_path)
    with Image.open(icon_folder / "32x32.png") as image:
        assert image.mode == "RGBA"
        expected = image.tobytes()  # rows top to bottom, R G B A, straight alpha
    assert said == "32x32"
    assert len(compiled) == 4096
    if compiled != expected:
        first = next(i for i in range(4096) if compiled[i] != expected[i])
        pixel = first // 4
        pytest.fail(f"pixel ({pixel % 32}, {pixel // 32}) differs: compiled "
                    f"{tuple(compiled[pixel * 4: pixel * 4 + 4])}, PNG {tuple(expected[pixel * 4: pixel * 4 + 4])}")


def test_32px_art_shows_premultiplied_alpha_and_swapped_channels(icon_folder):
    """Half-transparent pixels with colour would change under premultiplication, and pixels whose
    red and blue differ would change under a red-blue swap; both must be there."""
    with Image.open(icon_folder / "32x32.png") as image:
        pixels = list(image.getdata())
    partly_transparent = [p for p in pixels if 0 < p[3] < 255 and max(p[:3]) > 0]
    assert len(partly_transparent) >= 8, "no partly transparent edge"
    assert any(p[0] != p[2] and p[3] == 255 for p in pixels), "red equals blue everywhere"
    assert any(p[3] == 0 for p in pixels), "no transparent corner"


@pytest.mark.parametrize("size", SIZES)
def test_icon_images_are_8bit_rgba_png_of_their_size(icon_folder, size):
    path = icon_folder / f"{size}x{size}.png"
    header = path.read_bytes()[:33]
    assert header[:8] == b"\x89PNG\r\n\x1a\n"
    # IHDR: bit depth 8, colour type 6 (RGBA), as stored, not only as decoded.
    assert header[12:16] == b"IHDR"
    assert (int.from_bytes(header[16:20], "big"), int.from_bytes(header[20:24], "big")) == (size, size)
    assert (header[24], header[25]) == (8, 6)
    with Image.open(path) as image:
        assert image.size == (size, size) and image.mode == "RGBA"
