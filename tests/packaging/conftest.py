"""Paths of the build's outputs, handed over by CTest in the environment."""

import os
import pathlib
import subprocess

import pytest

IDENTIFIER = "com.quorvex.tallygrove"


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
def deb_file():
    path = _path("TALLYGROVE_DEB_FILE")
    if not path.is_file():
        pytest.fail(f"{path} is missing: the packaging.build_deb test makes it")
    return path


@pytest.fixture(scope="session")
def configured_version():
    return os.environ["TALLYGROVE_VERSION"]


@pytest.fixture(scope="session")
def install_tree(build_dir, tmp_path_factory):
    """What `cmake --install` puts under a fresh prefix."""
    prefix = tmp_path_factory.mktemp("prefix")
    subprocess.run(["cmake", "--install", str(build_dir), "--prefix", str(prefix)], check=True,
                   capture_output=True)
    return prefix
