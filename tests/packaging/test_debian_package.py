"""The Debian package: its dependencies named one by one, covering every library the program
links, and nothing in it from the build tree."""

import subprocess

import pytest

# Written out here, not read back from the build, so that dropping one from the package fails.
EXPECTED_DEPENDS = [
    "libc6 (>= 2.36)",
    "libgcc-s1 (>= 3.0)",
    "libstdc++6 (>= 12)",
    "libglib2.0-0 (>= 2.74)",
    "libgdk-pixbuf-2.0-0 (>= 2.42)",
    "libgtk-3-0 (>= 3.24)",
    # The accessible names of the site-permissions dialog's switches.
    "libatk1.0-0 (>= 2.46)",
    "libx11-6",
    "libidn2-0 (>= 2.3)",
    "libwebkit2gtk-4.1-0 (>= 2.40)",
    # The bridge's promises in the web process.
    "libjavascriptcoregtk-4.1-0 (>= 2.48)",
    # The headers of the bridge's protocol channel.
    "libsoup-3.0-0 (>= 3.0)",
    # A GIO module that no library check finds: without it the engine cannot load HTTPS.
    "glib-networking",
    "ca-certificates",
]


BINARIES = ["usr/bin/tallygrove", "usr/lib/tallygrove/libtallygrove-webkit.so",
            "usr/lib/tallygrove/web-extension/libtallygrove-bridge-extension.so"]


def field(deb, name):
    return subprocess.run(["dpkg-deb", "-f", str(deb), name], check=True, capture_output=True,
                          text=True).stdout.strip()


@pytest.fixture(scope="module")
def unpacked(deb_file, tmp_path_factory):
    root = tmp_path_factory.mktemp("deb")
    subprocess.run(["dpkg-deb", "-x", str(deb_file), str(root)], check=True)
    return root


def test_control_fields(deb_file, configured_version):
    assert field(deb_file, "Package") == "tallygrove"
    assert field(deb_file, "Architecture") == "amd64"
    assert [d.strip() for d in field(deb_file, "Depends").split(",")] == EXPECTED_DEPENDS
    assert field(deb_file, "Recommends") == "hunspell-en-us, adwaita-icon-theme"


def needed_libraries(binary):
    dynamic = subprocess.run(["readelf", "-d", str(binary)], check=True, capture_output=True,
                             text=True).stdout
    return [line.split("[")[1].rstrip("]") for line in dynamic.splitlines() if "(NEEDED)" in line]


def owning_package(library):
    found = subprocess.run(["dpkg-query", "-S", f"/usr/lib/x86_64-linux-gnu/{library}"],
                           capture_output=True, text=True)
    if found.returncode != 0:
        found = subprocess.run(["dpkg-query", "-S", f"/lib/x86_64-linux-gnu/{library}"],
                               capture_output=True, text=True)
    assert found.returncode == 0, f"no package owns {library}: {found.stderr}"
    return found.stdout.split(":")[0]


@pytest.mark.parametrize("binary", BINARIES)
def test_every_linked_library_comes_from_a_dependency(unpacked, binary):
    depended = {d.split(" ")[0] for d in EXPECTED_DEPENDS}
    for library in needed_libraries(unpacked / binary):
        assert owning_package(library) in depended, f"{binary} needs {library}"


def test_contents_are_the_install_tree_under_usr(unpacked, install_tree):
    packaged = sorted(str(p.relative_to(unpacked / "usr")) for p in (unpacked / "usr").rglob("*") if p.is_file())
    installed = sorted(str(p.relative_to(install_tree)) for p in install_tree.rglob("*") if p.is_file())
    assert packaged == installed
    assert sorted(p.name for p in unpacked.iterdir()) == ["usr"]


@pytest.mark.parametrize("binary", BINARIES)
def test_nothing_points_into_the_build_tree(unpacked, build_dir, source_dir, binary):
    path = unpacked / binary
    dynamic = subprocess.run(["readelf", "-d", str(path)], check=True, capture_output=True, text=True).stdout
    assert "RPATH" not in dynamic and "RUNPATH" not in dynamic, dynamic
    content = path.read_bytes()
    for tree in (build_dir, source_dir):
        assert str(tree).encode() not in content, f"{binary} names {tree}"
    # Stripped: a package carries no debugging sections.
    sections = subprocess.run(["readelf", "-S", str(path)], check=True, capture_output=True, text=True).stdout
    assert ".debug_info" not in sections
