"""The program built with the test engine, as the Windows GUI tests start, find and close it."""

from wine_session import is_main_window, x_window_of

PROGRAM = "tallygrove-test-engine.exe"


def start(wine, tmp_path, run=1):
    """Starts the program and returns it with its main window once Wine lists the window."""
    program = wine.start(PROGRAM, tmp_path / f"stderr-{run}.txt")
    return program, wine.wait_window(is_main_window, "the main window", program=program)


def close(wine, program):
    """Clicks the close box, as the window manager reports it, and expects exit code 0."""
    wine.display.run("wmctrl", "-i", "-c", hex(x_window_of(wine.display, "Tallygrove")))
    assert program.wait_exit() == 0, program.stderr()


def main_window(wine):
    return next(window for window in wine.windows() if is_main_window(window))
