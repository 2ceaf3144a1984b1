"""Fixtures for the GUI integration tests; the machinery behind them is in harness/."""

import signal

import pytest

from harness.build_config import load_build_config
from harness.display import running_display
from harness.program import Profile, Program
from harness.standin import running_standin


@pytest.fixture(scope="session")
def build_config():
    return load_build_config()


@pytest.fixture
def display(tmp_path):
    """A fresh Xvfb (3840x2160) with openbox, for this test only."""
    with running_display(tmp_path / "x") as started:
        yield started


def pytest_addoption(parser):
    parser.addoption(
        "--ctest-skip-code", type=int, default=None, metavar="CODE",
        help="end with CODE when every selected case skipped, and fail when some skipped among "
             "others that ran: CTest shows a run as skipped only by its exit code")


def _end_on_sigterm(signum, frame):
    # Raising here unwinds the running test, so pytest tears the fixtures down (displays, stand-in,
    # programs) and ends with 128+15, as if the signal had ended it. A second SIGTERM must not cut
    # that teardown short; a handler of our own (not SIG_IGN) is not inherited by the processes
    # the teardown may still start.
    signal.signal(signal.SIGTERM, lambda *_: None)
    pytest.exit(f"ended by signal {signum}; the fixtures were torn down", returncode=128 + signum)


class SkipOutcome:
    """Counts the cases that ran and those that skipped, for the exit code CTest reads."""

    def __init__(self, skip_code):
        self.skip_code = skip_code
        self.ran = set()
        self.skipped = set()

    def pytest_runtest_logreport(self, report):
        if report.skipped:
            self.skipped.add(report.nodeid)
        elif report.when == "call":
            self.ran.add(report.nodeid)

    @pytest.hookimpl(trylast=True)
    def pytest_sessionfinish(self, session, exitstatus):
        if exitstatus != pytest.ExitCode.OK or not self.skipped:
            return
        if not self.ran:
            session.exitstatus = self.skip_code
            return
        reporter = session.config.pluginmanager.get_plugin("terminalreporter")
        if reporter:
            reporter.write_line(
                f"{len(self.skipped)} case(s) skipped among others that ran, so CTest would show "
                "them as passed; give them a CTest entry of their own (tests/integration/"
                "CMakeLists.txt): " + ", ".join(sorted(self.skipped)), red=True)
        session.exitstatus = pytest.ExitCode.TESTS_FAILED


def pytest_configure(config):
    config.addinivalue_line(
        "markers", "standin_options(*switches): extra switches for the stand-in server, "
                   "e.g. @pytest.mark.standin_options(\"--accept-drops\")")
    signal.signal(signal.SIGTERM, _end_on_sigterm)
    skip_code = config.getoption("ctest_skip_code")
    if skip_code is not None:
        config.pluginmanager.register(SkipOutcome(skip_code), "ctest_skip_outcome")


@pytest.fixture
def standin(build_config, tmp_path, request):
    """The stand-in application on the port of the compiled-in address, logging to this test."""
    marker = request.node.get_closest_marker("standin_options")
    options = marker.args if marker else ()
    with running_standin(build_config, tmp_path / "standin", options=options) as started:
        yield started


@pytest.fixture
def make_profile(tmp_path):
    """Returns a function that creates a named, empty set of HOME and XDG folders."""
    def make(name):
        return Profile(tmp_path / name).create()
    return make


@pytest.fixture
def profile(make_profile):
    """The test's default user folders, shared by every launch in the test (for restart checks)."""
    return make_profile("profile")


@pytest.fixture
def download_folder(profile):
    """The folder the profile's desktop names for downloads (user-dirs.dirs), not the ~/Downloads
    that GLib would guess."""
    (profile.config_home / "user-dirs.dirs").write_text('XDG_DOWNLOAD_DIR="$HOME/Fetched"\n')
    folder = profile.home / "Fetched"
    folder.mkdir()
    return folder


@pytest.fixture
def launch(display, profile, tmp_path):
    """Returns launch(binary, *args, env=None, profile=profile, cwd=None) -> Program on the test's
    display.

    Each run logs to tmp_path/run-N/; whatever is still running at the end is stopped.
    """
    started = []

    def start(binary, *args, env=None, profile=profile, cwd=None):
        run = Program(binary, args, display=display, profile=profile, env=env,
                      logdir=tmp_path / f"run-{len(started) + 1}", cwd=cwd)
        started.append(run)
        return run

    yield start
    for run in reversed(started):
        run.stop()
