"""The rig itself: a pytest run ended from outside takes everything it started with it, a stand-in
that finds its port taken says so in one line, the exit code lets CTest tell a skipped run from
a passed one, the program's reports are read apart from what the libraries log, and a sandbox
test skips where bwrap cannot run it. The runs under test are pytest runs of their own, on the cases
in rig_cases/ or on other test files under changed conditions."""

import json
import os
import pathlib
import shutil
import signal
import socket
import stat
import subprocess
import sys

import pytest

from harness import processes
from harness.display import running_session_bus
from harness.reports import is_library_log
from harness.standin import running_standin
from harness.waiting import WaitTimeout, wait_until

HERE = pathlib.Path(__file__).resolve().parent
SKIP_CODE = 77
SESSION_TIMEOUT = 90.0  # Display, stand-in and the program's page, on a busy machine.
END_TIMEOUT = 30.0
# How long the processes a run left may take to end once it has: they end on signals of their own.
LINGER = 20.0


def pytest_argv(tmp_path, *args):
    return [sys.executable, "-m", "pytest", "-q", "-p", "no:cacheprovider", "--rootdir", str(HERE),
            # Apart from this run's own folders, which pytest would otherwise clean up as old.
            "--basetemp", str(tmp_path / "inner"), *args]


def port_taken(port):
    with socket.socket() as probe:
        probe.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        try:
            probe.bind(("127.0.0.1", port))
        except OSError:
            return True
    return False


def x_socket(display_name):
    return pathlib.Path("/tmp/.X11-unix") / f"X{display_name.lstrip(':')}"


def is_alive(pid):
    stat = processes.proc_stat(pid)
    return stat is not None and stat["state"] != "Z"


def read_json(path):
    try:
        return json.loads(path.read_text())
    except (OSError, ValueError):
        return None  # Not there yet, or half written.


# (signal, the status pytest ends with)
ENDINGS = [
    # conftest.py's handler: the fixtures are torn down, and the status says SIGTERM.
    (signal.SIGTERM, 128 + signal.SIGTERM),
    # Ctrl+C: pytest tears down and ends as interrupted.
    (signal.SIGINT, pytest.ExitCode.INTERRUPTED),
    # CTest's timeout: no teardown runs, the children end on PR_SET_PDEATHSIG alone.
    (signal.SIGKILL, -signal.SIGKILL),
]


@pytest.mark.parametrize("signum, status", ENDINGS, ids=[s.name for s, _ in ENDINGS])
def test_a_run_ended_from_outside_leaves_nothing_behind(build_config, tmp_path, signum, status):
    state_path = tmp_path / "state.json"
    output = tmp_path / "inner-pytest.txt"
    argv = [sys.executable, "-m", "harness.reaper", "--linger", LINGER, "--output", output, "--",
            *pytest_argv(tmp_path, "rig_cases/held_session.py")]
    reaper = processes.spawn(argv, env=os.environ | {"TALLYGROVE_RIG_STATE": str(state_path)},
                             stdout=subprocess.PIPE, cwd=HERE)

    def said():
        return f"the inner pytest said:\n{output.read_text(errors='replace') if output.exists() else ''}"

    try:
        started = processes.read_line(reaper, 10.0)
        assert started, "the reaper did not start pytest"
        inner_pid = json.loads(started)["pid"]
        state = wait_until(lambda: read_json(state_path) if reaper.poll() is None else said(),
                           SESSION_TIMEOUT, describe=lambda: f"the held session; {said()}")
        assert isinstance(state, dict), state
        # Control: everything that must be gone afterwards is there now.
        assert port_taken(state["port"])
        assert x_socket(state["display"]).exists()
        assert is_alive(state["program"]) and is_alive(state["standin"])

        os.kill(inner_pid, signum)
        try:
            reaper.wait(END_TIMEOUT + LINGER)
        except subprocess.TimeoutExpired:
            raise AssertionError(f"pytest did not end on {signum.name}; {said()}") from None
        report = json.loads(reaper.stdout.read().decode().strip().splitlines()[-1])
    finally:
        processes.stop(reaper)
        reaper.stdout.close()

    assert report["status"] == status, said()
    assert report["left"] == [], f"left running after {signum.name}: {report['left']}; {said()}"
    assert not port_taken(state["port"]), f"port {state['port']} is still taken"
    assert not x_socket(state["display"]).exists(), "the X server left its socket behind"


def test_a_taken_port_is_reported_in_one_line(build_config, tmp_path):
    with socket.socket() as holder:
        holder.bind(("127.0.0.1", 0))
        holder.listen()
        port = holder.getsockname()[1]
        with pytest.raises(WaitTimeout) as failure:
            with running_standin(build_config, tmp_path / "refused", port=port, port_wait=1.0):
                pass
    line = f"stand-in: port {port} is already in use (another stand-in or test run holds it)"
    assert str(failure.value).endswith(f"it said: {line}"), failure.value
    assert (tmp_path / "refused" / "standin.stderr.txt").read_text() == line + "\n"
    # Control: with the port free again the same start succeeds.
    with running_standin(build_config, tmp_path / "served", port=port) as standin:
        assert standin.url == f"https://localhost:{port}/"


# (cases of rig_cases/skips.py, whether the run has CTest's option, its exit code, a text it prints)
SKIP_RUNS = [
    (["test_skipped", "test_skipped_at_setup"], True, SKIP_CODE, None),
    (["test_skipped", "test_passes"], True, pytest.ExitCode.TESTS_FAILED,
     "1 case(s) skipped among others that ran"),
    (["test_passes"], True, pytest.ExitCode.OK, None),
    (["test_skipped", "test_fails"], True, pytest.ExitCode.TESTS_FAILED, None),
    # By hand, without the option, pytest's own codes stand.
    (["test_skipped", "test_skipped_at_setup"], False, pytest.ExitCode.OK, None),
]


@pytest.mark.parametrize("cases, ctest, code, says", SKIP_RUNS)
def test_the_exit_code_tells_ctest_about_skips(tmp_path, cases, ctest, code, says):
    option = ["--ctest-skip-code", str(SKIP_CODE)] if ctest else []
    argv = pytest_argv(tmp_path, *option, *(f"rig_cases/skips.py::{case}" for case in cases))
    result = subprocess.run(argv, cwd=HERE, capture_output=True, text=True, timeout=120)
    assert result.returncode == code, result.stdout + result.stderr
    if says:
        assert says in result.stdout, result.stdout


def test_the_programs_reports_stand_apart_from_the_libraries_lines(launch, build_config, display,
                                                                    profile, tmp_path):
    """On a session bus that starts no services (as on a system without at-spi2-core) the libraries
    log warnings of their own, each after a blank line; the program's one report is all that
    reports() gives."""
    blocker = profile.data_home / "com.quorvex.tallygrove"
    blocker.write_text("a file where the profile folder would be")
    with running_session_bus(tmp_path / "bus", services="without-services") as (_bus, address):
        program = launch(build_config.binary("program"), env={"DBUS_SESSION_BUS_ADDRESS": address})
        assert program.wait_exit() == 101, program.diagnostics()
    raw = program.stderr().splitlines()
    # Control: the libraries did log here, blank lines and all.
    assert any(is_library_log(line) for line in raw) and "" in raw, raw
    assert program.reports() == [
        f"Failed to setup app: the profile folder {blocker} is not a folder, and the engine's sandbox "
        "cannot use it"], program.diagnostics()


# bwrap as it runs where the kernel refuses a user namespace even to root (a chroot, some
# containers): plain bwrap works, --unshare-user does not.
BWRAP_WITHOUT_USER_NAMESPACES = """#!/bin/sh
for arg in "$@"; do
  if [ "$arg" = "--unshare-user" ]; then
    echo "bwrap: No permissions to create new namespace, likely because the kernel does not allow non-privileged user namespaces." >&2
    exit 1
  fi
done
exec {real} "$@"
"""


@pytest.mark.skipif(shutil.which("bwrap") is None, reason="bwrap is not installed (package bubblewrap)")
def test_sandbox_tests_skip_where_bwrap_cannot_unshare_the_user(tmp_path):
    fake = tmp_path / "bin" / "bwrap"
    fake.parent.mkdir()
    fake.write_text(BWRAP_WITHOUT_USER_NAMESPACES.format(real=shutil.which("bwrap")))
    fake.chmod(fake.stat().st_mode | stat.S_IXUSR)
    cases = ["test_fatal_paths.py::test_denied_sandbox_is_explained_then_exit",
             "test_fatal_paths.py::test_denied_user_namespaces_control"]
    argv = pytest_argv(tmp_path, "-rs", "--ctest-skip-code", str(SKIP_CODE), *cases)
    env = os.environ | {"PATH": f"{fake.parent}:{os.environ.get('PATH', '/usr/bin:/bin')}"}
    result = subprocess.run(argv, cwd=HERE, env=env, capture_output=True, text=True, timeout=240)
    assert result.returncode == SKIP_CODE, result.stdout + result.stderr
    # Each case skipped for the flags it runs the program with.
    reasons = [line for line in result.stdout.splitlines() if line.startswith("SKIPPED")]
    assert "3 skipped" in result.stdout and reasons, result.stdout
    assert all("bwrap --unshare-user" in line for line in reasons), result.stdout
