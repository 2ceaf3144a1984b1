"""Paths of the build's outputs, handed over by CTest in the environment."""

import os
import pathlib
import sys

import pytest

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))


def _path(name):
    value = os.environ.get(name)
    if not value:
        pytest.fail(f"{name} is not set: run this through ctest")
    return pathlib.Path(value)


@pytest.fixture(scope="session")
def source_dir():
    return _path("TALLYGROVE_SOURCE_DIR")


@pytest.fixture(scope="session")
def build_dir():
    return _path("TALLYGROVE_BINARY_DIR")


@pytest.fixture(scope="session")
def icon_folder(source_dir):
    return source_dir / "resources" / "icons"


@pytest.fixture(scope="session")
def res_file():
    return _path("TALLYGROVE_RES_FILE")


@pytest.fixture(scope="session")
def configuration_dump():
    return _path("TALLYGROVE_CONFIGURATION_DUMP")


@pytest.fixture(scope="session")
def configured_version():
    return os.environ["TALLYGROVE_VERSION"]
