"""The real program killed with SIGKILL while it ends, at random moments around its save at exit:
the window-state file left behind is always either the old file or a whole new one, never a
truncated or half-written one. (kill -9 says nothing about what reached the disk; the core's own
crash test covers the save step many times over.)"""

import json
import random
import signal
import subprocess

from harness import window_state as ws
from harness.waiting import wait_until

ROUNDS = 8
OLD = {"main": ws.record(1000, 700, 300, 200)}


def is_whole_written_file(text):
    try:
        table = json.loads(text)
    except ValueError:
        return False
    return ws.written_form(table) == text and "main" in table


def test_a_kill_around_the_save_at_exit_leaves_the_old_file_or_a_whole_new_one(
        launch, build_config, standin, profile, display):
    generator = random.Random(20261216)
    outcomes = []
    for round_number in range(ROUNDS):
        old_text = ws.written_form(OLD)
        ws.store(profile, OLD)
        program = launch(build_config.binary("program"))
        wid = program.wait_window()
        # The window stands somewhere else, so that a new file differs from the old one.
        target = (420 + 10 * round_number, 330)
        display.run("wmctrl", "-i", "-r", hex(wid), "-e", f"0,{target[0]},{target[1]},-1,-1")
        wait_until(lambda: ws.outer_position(display, wid) == target, 10,
                   describe=lambda: f"the move, now {ws.outer_position(display, wid)}")
        program.close(wid)
        # From at once to well after the save: a spread over the moments the file is written.
        delay = generator.uniform(0.0, 0.25)
        try:
            program.process.wait(delay)
        except subprocess.TimeoutExpired:  # still running: the kill lands during its end
            program.send_signal(signal.SIGKILL)
        program.process.wait(10)
        text = ws.state_file(profile).read_text()
        assert text == old_text or is_whole_written_file(text), (round_number, delay, text)
        outcomes.append("old" if text == old_text else "new")
    # The new file came through at least once, so the rounds did reach the save.
    assert "new" in outcomes, outcomes
