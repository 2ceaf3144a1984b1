"""Fixtures of the Windows program's tests: a Wine prefix per test file, a fresh X display per test."""

import shutil

import pytest

from wine_session import WinePrefix
from harness.display import running_display


@pytest.fixture(scope="module")
def wine_prefix(tmp_path_factory):
    prefix = WinePrefix(tmp_path_factory.mktemp("wine") / "prefix")
    prefix.create()
    yield prefix
    prefix.stop_server()
    # A prefix takes some 700 MB; pytest keeps the folders of its last runs.
    shutil.rmtree(prefix.path, ignore_errors=True)


@pytest.fixture
def wine(wine_prefix, tmp_path):
    """The prefix on a display of this test's own; what a test leaves in it is gone afterwards."""
    with running_display(tmp_path / "x") as display:
        wine_prefix.display = display
        try:
            yield wine_prefix
        finally:
            wine_prefix.stop_server()
            wine_prefix.display = None
            wine_prefix.forget_program_files()
