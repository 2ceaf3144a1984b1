"""Paths of the build's outputs, handed over by CTest in the environment."""

import pathlib
import subprocess
import sys

import pytest

# The shared fixtures: source_dir, build_dir, configured_version.
sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[1] / "support"))
from build_outputs import build_dir, configured_version, path_from_environment, source_dir  # noqa: E402,F401

IDENTIFIER = "com.quorvex.tallygrove"


@pytest.fixture(scope="session")
def deb_file():
    path = path_from_environment("TALLYGROVE_DEB_FILE")
    if not path.is_file():
        pytest.fail(f"{path} is missing: the packaging.build_deb test makes it")
    return path


@pytest.fixture(scope="session")
def install_tree(build_dir, tmp_path_factory):
    """What `cmake --install` puts under a fresh prefix."""
    prefix = tmp_path_factory.mktemp("prefix")
    subprocess.run(["cmake", "--install", str(build_dir), "--prefix", str(prefix)], check=True,
                   capture_output=True)
    return prefix
