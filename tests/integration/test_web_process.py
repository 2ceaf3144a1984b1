"""The page comes back when its web process ends or hangs, in the same window: a crash reloads it,
the third end within a minute shows our failure page, whose "Try again" brings the application
back, and a web process that stops responding is ended and reloaded."""

import os
import signal

from harness import screenshot
from harness.web_processes import the_web_process, web_processes
from harness.reports import find_report
from harness.standin import event_is
from harness.waiting import wait_until

TITLE = "Tallygrove"
# The stand-in's page is this one colour, the failure page another.
PAGE_COLOUR = (18, 52, 86)
FAILURE_PAGE_COLOUR = (244, 244, 244)
FAILURE_PAGE_LINE = "the web process of the page ended three times within a minute"


def start_loaded(launch, build_config, standin):
    since = standin.mark()
    program = launch(build_config.binary("program"))
    wid = program.wait_window()
    load = standin.wait_for_report(event_is("load", href=standin.url), since=since, context=program.diagnostics)
    return program, wid, load["client"]["page_id"]


def content_rect(program, wid):
    """The lowest quarter of the view, inset from the frame: below the stand-in's label and below
    the failure page's text and button, which sit in the middle."""
    geometry = program.client_geometry(wid).inset(20)
    quarter = geometry.height // 4
    return type(geometry)(geometry.x, geometry.y + 3 * quarter, geometry.width, geometry.height - 3 * quarter)


def end_and_wait_for_page(program, standin, process, signum, old_page_id):
    """Sends signum to the web process and returns the page id of the page that loads next."""
    since = standin.mark()
    os.kill(process, signum)
    load = standin.wait_for_report(event_is("load", href=standin.url), since=since, timeout=45,
                                   context=program.diagnostics)
    assert load["client"]["page_id"] != old_page_id
    return load["client"]["page_id"]


def test_a_killed_web_process_brings_the_page_back_in_the_same_window(launch, build_config, standin, display):
    program, wid, page_id = start_loaded(launch, build_config, standin)
    size = program.client_size(wid)
    first = the_web_process(program)

    end_and_wait_for_page(program, standin, first, signal.SIGKILL, page_id)
    assert web_processes(program) and first not in web_processes(program)
    assert program.windows() == [wid]
    assert program.title(wid) == TITLE
    assert program.client_size(wid) == size
    screenshot.wait_for_uniform(display, content_rect(program, wid), PAGE_COLOUR, 15)
    assert program.is_running()


def test_a_stopped_web_process_is_ended_and_the_page_comes_back(launch, build_config, standin, display):
    program, wid, page_id = start_loaded(launch, build_config, standin)
    stopped = the_web_process(program)
    since = standin.mark()
    os.kill(stopped, signal.SIGSTOP)
    try:
        # The engine notices a hang when the page does not answer input; a user would click and
        # type.
        centre = program.client_geometry(wid).centre

        def reloaded():
            program.display.run("xdotool", "mousemove", centre[0], centre[1], "click", "1")
            program.display.run("xdotool", "key", "a")
            return standin.wait_for_report(event_is("load", href=standin.url), since=since, timeout=1,
                                           context=program.diagnostics) if _has_load(standin, since) else None

        wait_until(reloaded, 45, interval=0.5,
                   describe=lambda: f"a new page after the web process was stopped; {program.diagnostics()}")
    finally:
        if stopped in web_processes(program):
            os.kill(stopped, signal.SIGCONT)
    assert find_report(program.reports(), "the web process of the page stopped responding"), \
        program.diagnostics()
    assert stopped not in web_processes(program)
    assert program.windows() == [wid] and program.title(wid) == TITLE


def _has_load(standin, since):
    return any(event_is("load", href=standin.url)(e) for e in standin.reports(since))


def test_three_ends_within_a_minute_show_the_failure_page_then_try_again_brings_the_app_back(
        launch, build_config, standin, display):
    program, wid, page_id = start_loaded(launch, build_config, standin)
    page_id = end_and_wait_for_page(program, standin, the_web_process(program), signal.SIGKILL, page_id)
    page_id = end_and_wait_for_page(program, standin, the_web_process(program), signal.SIGKILL, page_id)
    assert not find_report(program.reports(), FAILURE_PAGE_LINE), program.diagnostics()

    since = standin.mark()
    os.kill(the_web_process(program), signal.SIGKILL)
    wait_until(lambda: find_report(program.reports(), FAILURE_PAGE_LINE), 20,
               describe=lambda: f"the failure page; {program.diagnostics()}")
    screenshot.wait_for_uniform(display, content_rect(program, wid), FAILURE_PAGE_COLOUR, 15)
    # The failure page is ours, not the application: nothing of the stand-in loaded for it.
    assert [e for e in standin.reports(since) if e["client"].get("event") == "load"] == []
    assert program.windows() == [wid] and program.title(wid) == TITLE

    # Try again sits in the middle of the page.
    centre = program.client_geometry(wid).centre
    program.display.run("xdotool", "mousemove", centre[0], centre[1], "click", "1")
    load = standin.wait_for_report(event_is("load", href=standin.url), since=since, timeout=30,
                                   context=program.diagnostics)
    assert load["client"]["page_id"] != page_id
    screenshot.wait_for_uniform(display, content_rect(program, wid), PAGE_COLOUR, 15)
