"""A real XDND drag with the pointer, as a user makes one."""

import time

# GTK starts a drag only after the pointer moves past a threshold with the button held, and a drop
# target answers only to motion it has seen; the steps and pauses give both the events they need.
STEPS = 10
STEP_PAUSE = 0.05
HOVER_PAUSE = 0.3


def drag(display, start, end, steps=STEPS):
    """Presses button 1 at start, moves in steps to end, hovers there, and releases."""
    (x0, y0), (x1, y1) = start, end
    display.run("xdotool", "mousemove", x0, y0)
    time.sleep(STEP_PAUSE)
    display.run("xdotool", "mousedown", "1")
    for i in range(1, steps + 1):
        display.run("xdotool", "mousemove", x0 + (x1 - x0) * i // steps, y0 + (y1 - y0) * i // steps)
        time.sleep(STEP_PAUSE)
    # A last small move over the target, so it has a position to answer before the drop.
    display.run("xdotool", "mousemove", x1 + 1, y1 + 1)
    time.sleep(HOVER_PAUSE)
    display.run("xdotool", "mouseup", "1")


def start_drag_source(launch, binary, path):
    """Starts tests/tools' drag_source offering path and returns (program, window id) once its
    window is up."""
    program = launch(binary, path)
    program.wait_output("ready")
    return program, program.wait_window()
