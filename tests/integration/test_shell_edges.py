"""The shell at its edges, through the shell probe: extensions whose threads keep calling while the
shell ends, hooks that throw, quit signals before the loop runs and during the exit hook, and a quit
signal while the missing-runtime dialog is up."""

import os
import re
import shutil
import signal
from pathlib import Path

import pytest

from harness import xwindows
from harness.drag import drag, start_drag_source
from harness.reports import find_report
from harness.waiting import wait_until
from test_fatal_paths import FATAL, HIDE_ENGINE, MISSING_REPORT, dialog_windows, skip_unless_bwrap_runs, under_bwrap

QUIT_SIGNALS = [signal.SIGTERM, signal.SIGINT, signal.SIGHUP]
SANITIZER_REPORT = re.compile(r"ERROR: AddressSanitizer|WARNING: ThreadSanitizer|runtime error:")


def lines_of(log):
    return log.read_text().splitlines() if log.exists() else []


def start_probe(launch, build_config, tmp_path, wait_window=True, **switches):
    log = tmp_path / "probe.log"
    env = {"TALLYGROVE_PROBE_LOG": str(log)}
    env.update({f"TALLYGROVE_PROBE_{name.rstrip('_').upper()}": value for name, value in switches.items()})
    probe = launch(build_config.binary("shell_probe"), env=env)
    wid = None
    if wait_window:
        wid = probe.wait_window()
        wait_until(lambda: "second created probe" in log.read_text(), 10,
                   describe=lambda: f"the created notification; {probe.diagnostics()}")
    return probe, wid, log


def child_pids(pid):
    children = Path(f"/proc/{pid}/task/{pid}/children")
    return [int(p) for p in children.read_text().split()] if children.exists() else []


def assert_clean_exit(probe, code=0):
    assert probe.wait_exit() == code, probe.diagnostics()
    # A sanitizer's findings are no report of the program's: they are looked for in the whole stream.
    assert not SANITIZER_REPORT.search(probe.stderr()), probe.diagnostics()


def stress_record(lines, phase):
    """The counts of the stress extension's line for phase ("exit" or "destroyed")."""
    found = [line for line in lines if line.startswith(f"stress {phase} ")]
    assert len(found) == 1, lines
    return dict(re.findall(r"(\S+)=(\S+)", found[0]))


def stop_by_close(probe, wid):
    probe.close(wid)


def stop_by_sigterm(probe, _wid):
    probe.send_signal(signal.SIGTERM)


@pytest.mark.parametrize("stop", [stop_by_close, stop_by_sigterm], ids=["close", "sigterm"])
def test_threads_that_keep_calling_while_the_shell_ends(launch, build_config, standin, tmp_path, stop):
    probe, wid, log = start_probe(launch, build_config, tmp_path, stress="1")
    # The workers are busy before the end begins.
    wait_until(lambda: probe.is_running(), 1)
    stop(probe, wid)
    assert_clean_exit(probe)
    lines = lines_of(log)
    for phase in ("exit", "destroyed"):
        record = stress_record(lines, phase)
        # Every worker called through the whole phase, and not one call from another thread
        # succeeded once the loop had ended.
        assert record["overlapped"] == "yes", lines
        assert int(record["calls"]) > 0 and record["successes"] == "0", lines
    assert int(stress_record(lines, "exit")["running-calls"]) > 0, lines
    # The shell's page-operation workers were among the callers while the exit hook ran.
    assert int(stress_record(lines, "exit")["page-operation-calls"]) > 0, lines
    # The exit notification still came, in order, after the stress extension's threads had run.
    exits = [line for line in lines if re.match(r"(first|second) exit ", line)]
    assert [line.split()[0] for line in exits] == ["first", "second"], lines


THROWING_HOOKS = {
    # hook: how the probe is driven to it, and what the second extension must still record
    "created": "second created probe",
    "event": "second close-requested probe",
    "exit": "second exit open=0",
}


@pytest.mark.parametrize("hook", sorted(THROWING_HOOKS))
def test_a_hook_that_throws_is_reported_and_the_rest_still_run(launch, build_config, standin,
                                                               tmp_path, hook):
    probe, wid, log = start_probe(launch, build_config, tmp_path, throw=hook)
    probe.close(wid)
    assert_clean_exit(probe)
    lines = lines_of(log)
    assert any(line.startswith(THROWING_HOOKS[hook]) for line in lines), lines
    assert "second exit open=0" in lines, lines
    assert find_report(probe.reports(),
                       rf'^extension "first" failed in the .*hook: exception: first throws in {hook} '), \
        probe.diagnostics()


def test_a_throwing_initialise_hook_fails_the_shell_build(launch, build_config, display, tmp_path):
    probe, _wid, log = start_probe(launch, build_config, tmp_path, wait_window=False,
                                   throw="initialize")
    assert_clean_exit(probe, FATAL)
    assert find_report(probe.reports(),
                       r'^error while running the shell probe: extension "first" failed to initialise: '
                       r"exception: first throws in initialize "), probe.diagnostics()
    # The second extension was never started, and no window was made.
    assert lines_of(log) == ["first initialize windows=0"]


@pytest.mark.parametrize("signum", QUIT_SIGNALS, ids=lambda s: s.name)
def test_a_quit_signal_before_the_loop_ends_it_as_soon_as_it_runs(launch, build_config, display,
                                                                  tmp_path, signum):
    probe, _wid, log = start_probe(launch, build_config, tmp_path, wait_window=False,
                                   raise_=signum.name)
    assert_clean_exit(probe)
    lines = lines_of(log)
    assert lines[:2] == ["first initialize windows=0", "second initialize windows=0"], lines
    exits = [line for line in lines if " exit " in line]
    assert exits == ["first exit open=0", "second exit open=0"], lines
    assert not any(" created " in line for line in lines), lines


@pytest.mark.parametrize("signum", QUIT_SIGNALS, ids=lambda s: s.name)
def test_repeated_quit_signals_do_not_cut_the_exit_hook_short(launch, build_config, standin,
                                                              tmp_path, signum):
    probe, _wid, log = start_probe(launch, build_config, tmp_path, hold_exit="1")
    probe.send_signal(signum)
    wait_until(lambda: "first exit-hold-begin" in lines_of(log), 10,
               describe=lambda: f"the exit hook to begin; {probe.diagnostics()}")
    for repeat in QUIT_SIGNALS + [signum]:
        probe.send_signal(repeat)
    # The signals are delivered while the hook still waits; only then is it let go on.
    wait_until(lambda: probe.is_running(), 1)
    (tmp_path / "probe.log.continue").touch()
    assert_clean_exit(probe)
    lines = lines_of(log)
    block = [line for line in lines if line.startswith("first exit-block ")]
    assert block == [f"first exit-block {n}" for n in range(200)], lines
    second_exit = next(i for i, line in enumerate(lines) if line.startswith("second exit open=1 "))
    assert lines.index("first exit-hold-end") < second_exit, lines


@pytest.mark.parametrize("signum", QUIT_SIGNALS, ids=lambda s: s.name)
def test_a_quit_signal_closes_the_missing_runtime_dialog(launch, build_config, display, signum):
    skip_unless_bwrap_runs(*HIDE_ENGINE["helpers"])
    program = launch(*under_bwrap(*HIDE_ENGINE["helpers"]), build_config.binary("program"))
    dialog = wait_until(lambda: dialog_windows(display), 30,
                        describe=lambda: f"the Error dialog; {program.diagnostics()}")
    # Control for the check after the exit: the window manager lists the dialog while it is up.
    assert dialog[0] in xwindows.managed_windows(display)
    # bwrap does not pass signals on, so the signal goes to the program it runs.
    inner = wait_until(lambda: child_pids(program.pid), 5, describe="the program under bwrap")
    os.kill(inner[0], signum)
    assert program.wait_exit() == FATAL, program.diagnostics()
    assert find_report(program.reports(), MISSING_REPORT["helpers"]), program.diagnostics()
    assert dialog_windows(display) == []


# The engine module beside the program, replaced by a damaged one: each failure names its cause.
DAMAGED_MODULES = {
    "no-factory": r"^Failed to setup app: the engine module is damaged: .*undefined symbol: "
                  r"tallygrove_create_webkit_engine$",
    "null-factory": r"^Failed to setup app: the engine module could not start the browser engine$",
}


@pytest.mark.parametrize("kind", sorted(DAMAGED_MODULES))
def test_a_damaged_engine_module_is_named_as_the_cause(launch, build_config, display, tmp_path, kind):
    program_dir = build_config.binary("program").parent
    folder = tmp_path / "program"
    folder.mkdir()
    shutil.copy(build_config.binary("program"), folder / "tallygrove")
    shutil.copy(program_dir / "fake-engines" / kind / "libtallygrove-webkit.so", folder)
    program = launch(folder / "tallygrove")
    assert program.wait_exit() == FATAL, program.diagnostics()
    assert find_report(program.reports(), DAMAGED_MODULES[kind]), program.diagnostics()


def test_a_drag_listener_that_throws_does_not_keep_the_drop_from_the_others(launch, build_config,
                                                                            standin, tmp_path):
    dropped = tmp_path / "dropped.txt"
    dropped.write_text("dropped")
    probe, wid, log = start_probe(launch, build_config, tmp_path, throw="drag")
    display = probe.display
    _source, source_wid = start_drag_source(launch, build_config.binary("drag_source"), dropped)
    drag(display, xwindows.client_geometry(display, source_wid).centre,
         xwindows.client_geometry(display, wid).centre)
    wait_until(lambda: any(line.startswith("second drag-drop probe") for line in lines_of(log)), 15,
               describe=lambda: f"the drop at the second extension; {lines_of(log)}")
    assert any(line.startswith("first drag-drop probe") for line in lines_of(log))
    assert find_report(probe.reports(), r"^a listener of drag-drop failed: exception: first throws in drag "), \
        probe.diagnostics()
    # The window lives on, and the program still ends cleanly.
    probe.close(wid)
    assert_clean_exit(probe)
