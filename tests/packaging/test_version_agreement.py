"""The version text is written once, in the build; every place that repeats it agrees: the
configuration's identity, CMake's project version, the Windows version block, the Debian package
and the AppStream release."""

import json
import os
import re
import struct
import subprocess
import sys
import xml.etree.ElementTree as ElementTree

import pytest

from conftest import path_from_environment

sys.path.insert(0, str(path_from_environment("TALLYGROVE_SOURCE_DIR") / "tests" / "unit" / "resources"))
from res_reader import (RT_VERSION, four_part_version, read_fixed_file_info,  # noqa: E402
                        read_resources, read_version_info)

SEMVER_CORE = re.compile(r"^(0|[1-9]\d*)\.(0|[1-9]\d*)\.(0|[1-9]\d*)(?:-([0-9A-Za-z.-]+))?(?:\+([0-9A-Za-z.-]+))?$")


@pytest.fixture(scope="module")
def numbers(configured_version):
    match = SEMVER_CORE.match(configured_version)
    assert match, configured_version
    return tuple(int(n) for n in match.groups()[:3])


def test_project_version_is_the_numbers_of_the_text(numbers):
    assert os.environ["TALLYGROVE_PROJECT_VERSION"] == ".".join(map(str, numbers))


def test_identity(configured_version, numbers):
    dumped = json.loads(subprocess.run([str(path_from_environment("TALLYGROVE_CONFIGURATION_DUMP")), "identity"],
                                       check=True, capture_output=True, text=True).stdout)
    assert dumped["version"] == configured_version
    assert dumped["package_version_text"] == configured_version
    assert tuple(dumped["package_version"]) == numbers


def test_windows_version_block(configured_version, numbers):
    resources = read_resources(path_from_environment("TALLYGROVE_RES_FILE").read_bytes())
    (block,) = [r for r in resources if r.type == RT_VERSION]
    root = read_version_info(block.data)
    fixed = read_fixed_file_info(root.value)
    assert four_part_version(fixed["file_version_ms"], fixed["file_version_ls"]) == (*numbers, 0)
    assert four_part_version(fixed["product_version_ms"], fixed["product_version_ls"]) == (*numbers, 0)
    strings = dict((s.key, s.value) for s in root.children[0].children[0].children)
    assert strings["FileVersion"] == configured_version
    assert strings["ProductVersion"] == configured_version


def test_debian_package(deb_file, configured_version):
    version = subprocess.run(["dpkg-deb", "-f", str(deb_file), "Version"], check=True, capture_output=True,
                             text=True).stdout.strip()
    # A pre-release sorts before its release in Debian only behind "~".
    assert version == re.sub(r"^(\d+\.\d+\.\d+)-", r"\1~", configured_version)


def test_appstream_release(configured_version):
    root = ElementTree.parse(path_from_environment("TALLYGROVE_METAINFO_FILE")).getroot()
    assert [r.get("version") for r in root.iter("release")] == [configured_version]
