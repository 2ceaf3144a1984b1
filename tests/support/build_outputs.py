"""Fixtures for the pytest suites that CTest runs on the build's outputs: CTest hands the paths
over in the environment."""

import os
import pathlib

import pytest


def path_from_environment(name):
    value = os.environ.get(name)
    if not value:
        pytest.fail(f"{name} is not set: run this through ctest")
    return pathlib.Path(value)


@pytest.fixture(scope="session")
def source_dir():
    return path_from_environment("TALLYGROVE_SOURCE_DIR")


@pytest.fixture(scope="session")
def build_dir():
    return path_from_environment("TALLYGROVE_BINARY_DIR")


@pytest.fixture(scope="session")
def configured_version():
    return os.environ["TALLYGROVE_VERSION"]
