"""Paths of the build's outputs, handed over by CTest in the environment."""

import pathlib
import sys

import pytest

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
# The shared fixtures: source_dir, build_dir, configured_version.
sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[2] / "support"))
from build_outputs import build_dir, configured_version, path_from_environment, source_dir  # noqa: E402,F401


@pytest.fixture(scope="session")
def icon_folder(source_dir):
    return source_dir / "resources" / "icons"


@pytest.fixture(scope="session")
def res_file():
    return path_from_environment("TALLYGROVE_RES_FILE")


@pytest.fixture(scope="session")
def configuration_dump():
    return path_from_environment("TALLYGROVE_CONFIGURATION_DUMP")

