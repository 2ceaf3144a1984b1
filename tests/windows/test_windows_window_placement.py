"""The window placement memory on Win32 windows, with the test engine's program: the file the
first start writes, a move, a resize and a maximize coming back after a restart, a damaged file
replaced, and the save at the end of the session."""

import pytest

from harness import window_state as ws
from harness.waiting import wait_until
from test_engine_program import close, main_window, start

DEFAULT_SIZE = [1280, 800]


def wait_main(wine, check, describe):
    return wait_until(lambda: (lambda window: window if check(window) else None)(main_window(wine)), 15,
                      interval=0.2, describe=lambda: f"{describe}, now {main_window(wine)}")


def saved(wine):
    return wine.state_file().read_text()


def test_first_start_writes_main_at_exit_byte_exact_and_not_before(wine, tmp_path):
    program, window = start(wine, tmp_path)
    assert window["client"] == DEFAULT_SIZE
    x, y = window["rect"][:2]
    assert not wine.state_file().parent.exists()
    close(wine, program)
    assert saved(wine) == ws.written_form({"main": ws.record(*DEFAULT_SIZE, x, y)})


def moved(wine, window):
    wine.probe("move", window["hwnd"], 700, 450)
    return wait_main(wine, lambda w: w["rect"][:2] == [700, 450], "the move")


def resized(wine, window):
    wine.probe("size", window["hwnd"], 1000, 700)
    return wait_main(wine, lambda w: w["client"] == [1000, 700], "the resize")


def maximized(wine, window):
    wine.probe("maximize", window["hwnd"])
    return wait_main(wine, lambda w: w["maximized"], "the maximize")


CHANGES = [
    # change, the record it leaves (given the first place and the changed window), and what comes
    # back after a restart (given the first place and the restarted window)
    (moved, lambda first, now: ws.record(*DEFAULT_SIZE, 700, 450, *first),
     lambda first, w: w["rect"][:2] == [700, 450] and w["client"] == DEFAULT_SIZE),
    (resized, lambda first, now: ws.record(1000, 700, *first),
     lambda first, w: w["rect"][:2] == first and w["client"] == [1000, 700]),
    # Maximizing moves the window; the place before it is kept for coming back.
    (maximized, lambda first, now: ws.record(*DEFAULT_SIZE, *now["rect"][:2], *first, maximized=True),
     lambda first, w: w["maximized"]),
]


@pytest.mark.parametrize("change, record, comes_back", CHANGES, ids=[c[0].__name__ for c in CHANGES])
def test_a_change_is_saved_and_comes_back_after_a_restart(wine, tmp_path, change, record, comes_back):
    program, window = start(wine, tmp_path)
    first = window["rect"][:2]
    now = change(wine, window)
    close(wine, program)
    assert saved(wine) == ws.written_form({"main": record(first, now)})

    program, _ = start(wine, tmp_path, run=2)
    wait_main(wine, lambda w: comes_back(first, w), "the saved placement")
    close(wine, program)


def test_a_damaged_file_is_ignored_and_replaced(wine, tmp_path):
    path = wine.state_file()
    path.parent.mkdir(parents=True)
    path.write_text('{"main": {"width": 640, "height": 480, "x": 5')
    program, window = start(wine, tmp_path)
    assert window["client"] == DEFAULT_SIZE
    close(wine, program)
    assert saved(wine) == ws.written_form({"main": ws.record(*DEFAULT_SIZE, *window["rect"][:2])})


def test_the_end_of_the_session_saves_before_the_process_ends(wine, tmp_path):
    program, window = start(wine, tmp_path)
    first = window["rect"][:2]
    wine.probe("move", window["hwnd"], 600, 400)
    wait_main(wine, lambda w: w["rect"][:2] == [600, 400], "the move")
    # Sends every window WM_QUERYENDSESSION and WM_ENDSESSION, as a logoff does.
    wine.run("wineboot", "--end-session")
    assert program.wait_exit() == 0, program.stderr()
    assert saved(wine) == ws.written_form({"main": ws.record(*DEFAULT_SIZE, 600, 400, *first)})


def test_a_posted_quit_message_ends_the_program_with_its_code_after_the_save(wine, tmp_path):
    program, window = start(wine, tmp_path)
    wine.probe("post-quit", window["hwnd"], 7)
    assert program.wait_exit() == 7, program.stderr()
    assert saved(wine) == ws.written_form({"main": ws.record(*DEFAULT_SIZE, *window["rect"][:2])})


WS_CAPTION = 0x00C00000


def test_a_saved_window_without_decorations_comes_back_without_its_frame(wine, tmp_path):
    path = wine.state_file()
    path.parent.mkdir(parents=True)
    path.write_text(ws.written_form({"main": ws.record(1000, 700, 300, 200, decorated=False)}))
    program, window = start(wine, tmp_path)
    assert window["style"] & WS_CAPTION == 0
    assert window["rect"][:2] == [300, 200] and window["client"] == [1000, 700]
    close(wine, program)
    assert saved(wine) == ws.written_form({"main": ws.record(1000, 700, 300, 200, decorated=False)})

