"""The Debian package passes lintian with no error and no warning, and carries what Debian asks of
every package: a copyright file, a changelog of its own version and a manual page."""

import gzip
import subprocess

import pytest

from test_debian_package import field


def test_lintian_finds_no_error_and_no_warning(deb_file):
    checked = subprocess.run(["lintian", "--fail-on", "error,warning", "--no-tag-display-limit", str(deb_file)],
                             capture_output=True, text=True)
    tags = [line for line in checked.stdout.splitlines() if line[:2] in ("E:", "W:")]
    assert checked.returncode == 0 and tags == [], checked.stdout + checked.stderr


@pytest.fixture(scope="module")
def unpacked(deb_file, tmp_path_factory):
    root = tmp_path_factory.mktemp("deb")
    subprocess.run(["dpkg-deb", "-x", str(deb_file), str(root)], check=True)
    return root


def test_changelog_names_the_packages_version(unpacked, deb_file):
    changelog = gzip.decompress((unpacked / "usr/share/doc/tallygrove/changelog.gz").read_bytes()).decode()
    assert changelog.splitlines()[0].startswith(f"tallygrove ({field(deb_file, 'Version')}) ")


def test_manual_page_says_where_the_program_keeps_its_files(unpacked):
    page = gzip.decompress((unpacked / "usr/share/man/man1/tallygrove.1.gz").read_bytes()).decode()
    rendered = subprocess.run(["man", "--warnings", "-E", "UTF-8", "-l", "-"], input=page, capture_output=True,
                              text=True, env={"PATH": "/usr/bin:/bin", "MANWIDTH": "200", "LANG": "C.UTF-8"})
    assert rendered.returncode == 0 and rendered.stderr == "", rendered.stderr
    text = rendered.stdout.replace("\u2010", "-")
    for path in ("$XDG_DATA_HOME/com.quorvex.tallygrove/",
                 "$XDG_DATA_HOME/com.quorvex.tallygrove/site-permissions.json",
                 "$XDG_CONFIG_HOME/com.quorvex.tallygrove/.window-state.json"):
        assert path in text, text


def test_synopsis_does_not_start_with_the_package_name(deb_file):
    synopsis = field(deb_file, "Description").splitlines()[0]
    assert not synopsis.lower().startswith("tallygrove"), synopsis
