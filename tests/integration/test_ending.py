"""How the program ends: closing the window and the quit signals give exit code 0, after the
shell's exit notification, which still finds the windows open at that moment."""

import signal

import pytest

from harness.standin import event_is
from harness.waiting import wait_until

QUIT_SIGNALS = [signal.SIGTERM, signal.SIGINT, signal.SIGHUP]


def test_closing_the_window_exits_with_zero(launch, build_config, standin):
    program = launch(build_config.binary("program"))
    wid = program.wait_window()
    standin.wait_for_report(event_is("load"), context=program.diagnostics)
    program.close(wid)
    assert program.wait_exit() == 0, program.diagnostics()


@pytest.mark.parametrize("signum", QUIT_SIGNALS, ids=lambda s: s.name)
def test_quit_signals_exit_with_zero(launch, build_config, standin, signum):
    program = launch(build_config.binary("program"))
    program.wait_window()
    program.send_signal(signum)
    assert program.wait_exit() == 0, program.diagnostics()


def start_probe(launch, build_config, tmp_path):
    log = tmp_path / "probe.log"
    probe = launch(build_config.binary("shell_probe"), env={"TALLYGROVE_PROBE_LOG": str(log)})
    wid = probe.wait_window()
    return probe, wid, log


def probe_lines(log):
    return log.read_text().splitlines() if log.exists() else []


def test_close_reaches_extensions_before_the_exit_notification(launch, build_config, standin, tmp_path):
    probe, wid, log = start_probe(launch, build_config, tmp_path)
    wait_until(lambda: "second created" in log.read_text(), 10, describe="the created notification")
    probe.close(wid)
    assert probe.wait_exit() == 0, probe.diagnostics()
    lines = probe_lines(log)
    tail = [line for line in lines if "close-requested" in line or " exit" in line]
    assert tail == [
        "first close-requested probe",
        "second close-requested probe",
        "first exit open=0",
        "second exit open=0",
    ], lines


@pytest.mark.parametrize("signum", QUIT_SIGNALS, ids=lambda s: s.name)
def test_exit_notification_after_a_signal_still_sees_the_window(launch, build_config, standin, tmp_path,
                                                                 signum):
    probe, wid, log = start_probe(launch, build_config, tmp_path)
    wait_until(lambda: "second created" in log.read_text(), 10, describe="the created notification")
    size = probe.client_size(wid)
    probe.send_signal(signum)
    assert probe.wait_exit() == 0, probe.diagnostics()
    lines = probe_lines(log)
    exits = [line for line in lines if " exit " in line]
    # The window still exists and answers queries on the loop thread...
    expected = f"exit open=1 [probe size={size[0]}x{size[1]} position="
    assert len(exits) == 2 and all(expected in line for line in exits), lines
    assert exits[0].startswith("first ") and exits[1].startswith("second ")
    # ...while another thread is told at once that the loop is gone.
    after = [line for line in lines if "thread-query-after-exit" in line]
    assert after == [
        "first thread-query-after-exit error=the event loop is no longer running",
        "second thread-query-after-exit error=the event loop is no longer running",
    ], lines
    assert not any("close-requested" in line for line in lines), lines
