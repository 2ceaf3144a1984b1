"""The window placement memory with the real program: the file a first start writes, each kind of
change coming back after a restart, the window manager's own placements never taken for the
user's, scale 2 in physical pixels, and the files and folders it must leave alone."""

import json
import signal

import pytest

from harness import dummy_display
from harness import window_state as ws
from harness import xwindows
from harness.program import Program
from harness.waiting import wait_until

DEFAULT_SIZE = (1280, 800)


def start(launch, build_config, **options):
    program = launch(build_config.binary("program"), **options)
    return program, program.wait_window()


def close_and_wait(program, wid):
    program.close(wid)
    assert program.wait_exit() == 0, program.diagnostics()


def test_first_start_writes_main_at_exit_and_not_before(launch, build_config, standin, profile,
                                                          display):
    program, wid = start(launch, build_config)
    wait_until(lambda: program.client_size(wid) == DEFAULT_SIZE, 10,
               describe=lambda: f"the defined size, now {program.client_size(wid)}")
    x, y = ws.outer_position(display, wid)
    # The load step creates nothing, and nothing is saved while the program runs.
    assert not ws.state_file(profile).parent.exists()
    close_and_wait(program, wid)
    assert list(ws.load(profile)) == ["main"]
    # The window manager placed the window; that is no move of the user's, so prev_x and prev_y
    # stay as the first capture left them.
    assert ws.load(profile)["main"] == ws.record(*DEFAULT_SIZE, x, y, 0, 0)


def move(display, wid, x, y):
    display.run("wmctrl", "-i", "-r", hex(wid), "-e", f"0,{x},{y},-1,-1")


def resize(display, wid, width, height):
    display.run("xdotool", "windowsize", wid, width, height)


def add_state(display, wid, *states):
    display.run("wmctrl", "-i", "-r", hex(wid), "-b", "add," + ",".join(states))


def moved(display, wid, default):
    move(display, wid, 700, 450)
    wait_until(lambda: ws.outer_position(display, wid) == (700, 450), 10,
               describe=lambda: f"the move, now {ws.outer_position(display, wid)}")


def resized(display, wid, default):
    resize(display, wid, 1000, 700)
    wait_until(lambda: ws.placement(display, wid)[2:] == (1000, 700), 10,
               describe=lambda: f"the resize, now {ws.placement(display, wid)}")


def maximized(display, wid, default):
    add_state(display, wid, "maximized_vert", "maximized_horz")
    ws.wait_state(display, wid, ws.is_maximized, "maximized")


def fullscreened(display, wid, default):
    add_state(display, wid, "fullscreen")
    ws.wait_state(display, wid, ws.is_fullscreen, "fullscreen")


@pytest.mark.parametrize("change, saved, comes_back", [
    (moved, lambda d: ws.record(*DEFAULT_SIZE, 700, 450, d[0], d[1]),
     lambda display, wid: ws.wait_placement(display, wid, (700, 450, *DEFAULT_SIZE))),
    (resized, lambda d: ws.record(1000, 700, d[0], d[1], 0, 0),
     lambda display, wid: ws.wait_placement(display, wid, (*ws.outer_position(display, wid), 1000, 700))),
    (maximized, lambda d: ws.record(*DEFAULT_SIZE, *d, maximized=True),
     lambda display, wid: ws.wait_state(display, wid, ws.is_maximized, "maximized")),
    (fullscreened, lambda d: ws.record(*DEFAULT_SIZE, *d, fullscreen=True),
     lambda display, wid: ws.wait_state(display, wid, ws.is_fullscreen, "fullscreen")),
], ids=["move", "resize", "maximize", "fullscreen"])
def test_a_change_comes_back_after_a_restart(launch, build_config, standin, profile, display,
                                             change, saved, comes_back):
    program, wid = start(launch, build_config)
    ws.wait_placement(display, wid, (*ws.outer_position(display, wid), *DEFAULT_SIZE))
    default = ws.outer_position(display, wid)
    change(display, wid, default)
    close_and_wait(program, wid)
    stored = ws.load(profile)["main"]
    expected = saved(default)
    if change is maximized:
        # The window manager's move as the window maximizes is recorded: x and y are where the
        # maximized frame stood, prev_x and prev_y where the window stood before.
        assert (stored["prev_x"], stored["prev_y"]) == default, stored
        expected |= {"x": stored["x"], "y": stored["y"]}
    if change is fullscreened:
        # Fullscreen suspends neither tracking nor capture: the size and place are the screen's.
        screen = display.screen_size()
        assert (stored["x"], stored["y"], stored["width"], stored["height"]) == (0, 0, *screen)
        expected |= {k: stored[k] for k in ("x", "y", "width", "height", "prev_x", "prev_y")}
    assert stored == expected
    assert stored != ws.record(*DEFAULT_SIZE, *default, 0, 0), "nothing differs from the default"

    again, wid = start(launch, build_config)
    comes_back(display, wid)
    if change is resized:
        assert program.client_size(wid) != DEFAULT_SIZE
    close_and_wait(again, wid)


def test_a_restore_is_not_taken_for_a_move(launch, build_config, standin, profile, display):
    saved = ws.record(1100, 700, 600, 400, 20, 30)
    ws.store(profile, {"main": saved})
    program, wid = start(launch, build_config)
    # The window appears where it was left, not at the default place first.
    first_seen = ws.placement(display, wid)
    ws.wait_placement(display, wid, (600, 400, 1100, 700))
    assert first_seen == (600, 400, 1100, 700)
    close_and_wait(program, wid)
    # Closed untouched: the restore's own move and the window manager's placement were not
    # recorded as moves, so prev_x and prev_y are what the file said.
    assert ws.load(profile)["main"] == saved


# Records that lie on the monitor by the monitor test (a corner on it) but cross the 3840x2160
# screen's edges: (width, height, x, y).
CROSSING_RECORDS = {
    "top-left": (1000, 700, -900, -600),
    "right": (1000, 700, 3300, 400),
    "bottom": (1000, 700, 1200, 1900),
}


@pytest.mark.parametrize("crossing", sorted(CROSSING_RECORDS))
def test_a_record_crossing_the_screens_edge_comes_back_where_it_was(launch, build_config, standin,
                                                                    profile, display, crossing):
    width, height, x, y = CROSSING_RECORDS[crossing]
    saved = ws.record(width, height, x, y)
    ws.store(profile, {"main": saved})
    program, wid = start(launch, build_config)
    # It appears there, not pushed onto the screen first.
    first_seen = ws.placement(display, wid)
    assert first_seen == (x, y, width, height)
    # Closed at once: what is stored is where the window stood, which is where it was saved.
    close_and_wait(program, wid)
    assert ws.load(profile)["main"] == saved


def test_the_capture_stores_where_the_window_stood(launch, build_config, standin, profile, display):
    # openbox keeps a tenth of a window on the screen even at a place the user chose: this record
    # lies on the monitor by the monitor test, yet the window cannot stand exactly there.
    saved = ws.record(1000, 700, -990, 300)
    ws.store(profile, {"main": saved})
    program, wid = start(launch, build_config)
    stood = ws.placement(display, wid)
    assert stood != (-990, 300, 1000, 700), "control: the window manager did not move the window"
    close_and_wait(program, wid)
    stored = ws.load(profile)["main"]
    assert (stored["x"], stored["y"], stored["width"], stored["height"]) == stood, stored


def test_a_move_after_the_restore_is_tracked(launch, build_config, standin, profile, display):
    ws.store(profile, {"main": ws.record(1100, 700, 600, 400, 20, 30)})
    program, wid = start(launch, build_config)
    ws.wait_placement(display, wid, (600, 400, 1100, 700))
    move(display, wid, 900, 500)
    wait_until(lambda: ws.outer_position(display, wid) == (900, 500), 10,
               describe=lambda: f"the move, now {ws.outer_position(display, wid)}")
    close_and_wait(program, wid)
    assert ws.load(profile)["main"] == ws.record(1100, 700, 900, 500, 600, 400)


def test_scale_two_stores_physical_pixels(launch, build_config, standin, profile, display):
    program, wid = start(launch, build_config, env={"GDK_SCALE": "2"})
    wait_until(lambda: program.client_size(wid) == (2560, 1600), 10,
               describe=lambda: f"2560x1600, now {program.client_size(wid)}")
    close_and_wait(program, wid)
    stored = ws.load(profile)["main"]
    assert (stored["width"], stored["height"]) == (2560, 1600)


def test_scale_two_restores_physical_pixels(launch, build_config, standin, profile, display):
    ws.store(profile, {"main": ws.record(2000, 1400, 400, 300)})
    program, wid = start(launch, build_config, env={"GDK_SCALE": "2"})
    ws.wait_placement(display, wid, (400, 300, 2000, 1400))
    close_and_wait(program, wid)
    assert ws.load(profile)["main"] == ws.record(2000, 1400, 400, 300)


USABLE = ws.record(1100, 700, 600, 400)


@pytest.mark.parametrize("damage", [
    lambda text: text + "x",
    lambda text: text.replace(',\n    "fullscreen": false', ""),
    lambda text: "\ufeff" + text,
], ids=["trailing character", "missing fullscreen", "byte-order mark"])
@pytest.mark.parametrize("damaged", [True, False], ids=["damaged", "whole"])
def test_a_damaged_file_is_ignored_and_replaced(launch, build_config, standin, profile, display,
                                                 damage, damaged):
    text = ws.written_form({"main": USABLE})
    if damaged:
        text = damage(text)
        assert text != ws.written_form({"main": USABLE})
    path = ws.store(profile, {}, text=text)
    program, wid = start(launch, build_config)
    if damaged:
        wait_until(lambda: program.client_size(wid) == DEFAULT_SIZE, 10,
                   describe=lambda: f"the default size, now {program.client_size(wid)}")
    else:
        ws.wait_placement(display, wid, (600, 400, 1100, 700))
    # The file stays untouched until the save at exit replaces it.
    assert path.read_text() == text
    close_and_wait(program, wid)
    stored = json.loads(path.read_text())
    assert list(stored) == ["main"]
    assert (stored["main"]["width"], stored["main"]["height"]) == (
        DEFAULT_SIZE if damaged else (1100, 700))


def files_under(folder):
    return sorted(str(p.relative_to(folder)) for p in folder.rglob("*"))


def test_a_folder_that_cannot_be_made_still_exits_with_zero(launch, build_config, standin, profile):
    blocker = ws.state_file(profile).parent
    blocker.parent.mkdir(parents=True, exist_ok=True)
    blocker.write_text("a file where the folder should be")
    program, wid = start(launch, build_config)
    close_and_wait(program, wid)
    # The save failed quietly: the file is as it was, and nothing else appeared beside it.
    assert blocker.read_text() == "a file where the folder should be"
    assert files_under(profile.config_home) == [ws.IDENTIFIER]
    assert not [p for p in files_under(profile.root) if ws.FILE_NAME in p]


def test_a_folder_at_the_state_path_is_an_unusable_file(launch, build_config, standin, profile,
                                                        display):
    """The start goes on with no saved state: the window shows at its defined size and the program
    ends with 0. The save at exit cannot put a file where a folder stands and fails quietly, so the
    folder and what it holds stay as they were, and nothing is left beside it."""
    folder = ws.state_file(profile)
    folder.mkdir(parents=True)
    (folder / "inside").write_text("kept")
    program, wid = start(launch, build_config)
    wait_until(lambda: program.client_size(wid) == DEFAULT_SIZE, 10,
               describe=lambda: f"the defined size, now {program.client_size(wid)}")
    close_and_wait(program, wid)
    assert program.reports() == [], program.diagnostics()
    assert files_under(folder.parent) == [ws.FILE_NAME, f"{ws.FILE_NAME}/inside"]
    assert (folder / "inside").read_text() == "kept"


def test_sigterm_saves_the_state(launch, build_config, standin, profile, display):
    program, wid = start(launch, build_config)
    ws.wait_placement(display, wid, (*ws.outer_position(display, wid), *DEFAULT_SIZE))
    resized(display, wid, None)
    program.send_signal(signal.SIGTERM)
    assert program.wait_exit() == 0, program.diagnostics()
    stored = ws.load(profile)["main"]
    assert (stored["width"], stored["height"]) == (1000, 700)


def end_by_sigterm(program, _display, _wid):
    program.send_signal(signal.SIGTERM)


def end_by_close_request(_program, display, wid):
    xwindows.send_delete_request(display, wid)


@pytest.mark.parametrize("end", [end_by_sigterm, end_by_close_request], ids=["sigterm", "close"])
def test_a_first_start_ended_before_the_window_settled_still_writes_main(
        launch, build_config, standin, profile, display, end):
    """With the window manager held up, the window's map request waits unanswered, so the window
    has not come to stand as it was told when the program is asked to end. The window still gets
    its record (its first capture) before it goes."""
    with display.window_manager_paused():
        program = launch(build_config.binary("program"))
        # Made and asked to be mapped, but not managed.
        [wid] = wait_until(lambda: xwindows.toplevels_named(display, program.pid, "Tallygrove"), 30,
                           describe=lambda: f"the program's window; {program.diagnostics()}")
        assert wid not in xwindows.managed_windows(display)
        end(program, display, wid)
        assert program.wait_exit() == 0, program.diagnostics()
    stored = ws.load(profile)
    assert list(stored) == ["main"], stored
    assert (stored["main"]["width"], stored["main"]["height"]) == DEFAULT_SIZE, stored


def test_a_relative_config_folder_is_an_unknown_path(launch, build_config, standin, profile,
                                                     display, tmp_path):
    workdir = tmp_path / "workdir"
    relative = "relative-config"
    # Usable files wherever a relative folder might be taken to lie: none may be read or written.
    planted = [workdir / relative / ws.IDENTIFIER / ws.FILE_NAME,
               profile.home / ".config" / ws.IDENTIFIER / ws.FILE_NAME]
    for path in planted:
        path.parent.mkdir(parents=True)
        path.write_text(ws.written_form({"main": USABLE}))
    program, wid = start(launch, build_config, env={"XDG_CONFIG_HOME": relative}, cwd=workdir)
    # The table starts empty: the window keeps its defined size.
    wait_until(lambda: program.client_size(wid) == DEFAULT_SIZE, 10,
               describe=lambda: f"the default size, now {program.client_size(wid)}")
    close_and_wait(program, wid)
    for path in planted:
        assert path.read_text() == ws.written_form({"main": USABLE}), path
    assert [p for p in files_under(workdir)] == [relative, f"{relative}/{ws.IDENTIFIER}",
                                                 f"{relative}/{ws.IDENTIFIER}/{ws.FILE_NAME}"]
    assert not ws.state_file(profile).exists()


# Two real monitors (Xorg's dummy driver, root only): these cases have CTest entries of their own,
# so that they show as skipped for a normal user.

@pytest.fixture
def two_monitors(tmp_path):
    reason = dummy_display.available()
    if reason:
        pytest.skip(reason)
    with dummy_display.running_dummy_display(tmp_path / "xorg") as started:
        started.second_monitor_on()
        yield started


@pytest.fixture
def launch_on_monitors(two_monitors, profile, tmp_path):
    started = []

    def start_program(build_config):
        program = Program(build_config.binary("program"), (), display=two_monitors, profile=profile,
                          env=None, logdir=tmp_path / f"run-{len(started) + 1}")
        started.append(program)
        return program, program.wait_window()

    yield start_program
    for program in reversed(started):
        program.stop()


def client_within(display, wid, monitor):
    client = xwindows.client_geometry(display, wid)
    left, top, width, height = monitor
    return (left <= client.x and client.x + client.width <= left + width
            and top <= client.y and client.y + client.height <= top + height)


@pytest.mark.parametrize("is_maximized", [False, True], ids=["resting", "maximized"])
def test_second_monitor_brings_the_window_back_there(launch_on_monitors, two_monitors, build_config,
                                                      standin, profile, is_maximized):
    first, second = two_monitors.monitors()
    saved = ws.record(1000, 700, 2300, 200, 2100, 150, maximized=is_maximized)
    ws.store(profile, {"main": saved})
    program, wid = launch_on_monitors(build_config)
    if is_maximized:
        ws.wait_state(two_monitors, wid, ws.is_maximized, "maximized")
        # Maximized on the second monitor, filling it.
        wait_until(lambda: client_within(two_monitors, wid, second)
                   and xwindows.client_geometry(two_monitors, wid).width > 1800, 10,
                   describe=lambda: f"the second monitor, now {ws.placement(two_monitors, wid)}")
    else:
        ws.wait_placement(two_monitors, wid, (2300, 200, 1000, 700))
    close_and_wait(program, wid)
    assert ws.load(profile)["main"] == saved


@pytest.mark.parametrize("is_maximized", [False, True], ids=["resting", "maximized"])
def test_second_monitor_gone_leaves_the_shells_place(launch_on_monitors, two_monitors, build_config,
                                                     standin, profile, is_maximized):
    saved = ws.record(1000, 700, 2300, 200, 2100, 150, maximized=is_maximized)
    ws.store(profile, {"main": saved})
    two_monitors.second_monitor_off()
    [only] = two_monitors.monitors()
    program, wid = launch_on_monitors(build_config)
    if is_maximized:
        ws.wait_state(two_monitors, wid, ws.is_maximized, "maximized")
    else:
        wait_until(lambda: ws.placement(two_monitors, wid)[2:] == (1000, 700), 10,
                   describe=lambda: f"the saved size, now {ws.placement(two_monitors, wid)}")
    # Where the shell put it: on the monitor that is left, not where the record says.
    assert client_within(two_monitors, wid, only), ws.placement(two_monitors, wid)
    close_and_wait(program, wid)
