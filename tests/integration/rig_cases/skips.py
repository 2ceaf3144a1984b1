"""Run by test_rig.py, never on its own: cases that pass, fail or skip, for the exit code that
CTest reads."""

import pytest


def test_passes():
    pass


def test_fails():
    pytest.fail("this case fails on purpose")


def test_skipped():
    pytest.skip("this case skips on purpose")


@pytest.fixture
def skipping_fixture():
    pytest.skip("this fixture skips on purpose")


def test_skipped_at_setup(skipping_fixture):
    pass
