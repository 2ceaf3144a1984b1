"""Fixtures for the GUI integration tests; the machinery behind them is in harness/."""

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


def pytest_configure(config):
    config.addinivalue_line(
        "markers", "standin_options(*switches): extra switches for the stand-in server, "
                   "e.g. @pytest.mark.standin_options(\"--accept-drops\")")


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
def launch(display, profile, tmp_path):
    """Returns launch(binary, *args, env=None, profile=profile) -> Program on the test's display.

    Each run logs to tmp_path/run-N/; whatever is still running at the end is stopped.
    """
    started = []

    def start(binary, *args, env=None, profile=profile):
        run = Program(binary, args, display=display, profile=profile, env=env,
                      logdir=tmp_path / f"run-{len(started) + 1}")
        started.append(run)
        return run

    yield start
    for run in reversed(started):
        run.stop()
