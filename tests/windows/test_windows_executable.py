"""tallygrove.exe read back with pefile: a 64-bit GUI-subsystem program that imports only
Windows' own DLLs, with its icon group, version block and manifest, all in language 1033. With the
view, Microsoft's WebView2 loader stands beside it in the build tree, the install and the zip."""

import os
import pathlib
import struct
import subprocess
import zipfile

import pefile
import pytest

from wine_session import PROGRAMS, SOURCE_DIR

RT_ICON, RT_GROUP_ICON, RT_VERSION, RT_MANIFEST = 3, 14, 16, 24
ICON_SIZES = [32, 16, 24, 48, 64, 256]
# DLLs that every Windows installation has in its system folder.
WINDOWS_DLLS = {"advapi32.dll", "bcrypt.dll", "comctl32.dll", "gdi32.dll", "kernel32.dll", "msvcrt.dll",
                "ntdll.dll", "ole32.dll", "oleaut32.dll", "shell32.dll", "shlwapi.dll", "user32.dll",
                "ws2_32.dll", "uxtheme.dll", "dwmapi.dll", "shcore.dll", "version.dll",
                # The failure pages' tries in the background.
                "winhttp.dll"}


@pytest.fixture(scope="module")
def executable():
    return pefile.PE(str(PROGRAMS / "tallygrove.exe"))


def resources(executable):
    """{(type, id): (language, bytes)} of every resource."""
    found = {}
    for kind in executable.DIRECTORY_ENTRY_RESOURCE.entries:
        for entry in kind.directory.entries:
            for language in entry.directory.entries:
                data = language.data.struct
                found[(kind.id, entry.id)] = (
                    language.id, executable.get_data(data.OffsetToData, data.Size))
    return found


def test_a_64_bit_program_of_the_gui_subsystem(executable):
    assert executable.FILE_HEADER.Machine == pefile.MACHINE_TYPE["IMAGE_FILE_MACHINE_AMD64"]
    assert executable.OPTIONAL_HEADER.Subsystem == pefile.SUBSYSTEM_TYPE["IMAGE_SUBSYSTEM_WINDOWS_GUI"]


def test_only_windows_own_dlls_are_imported(executable):
    imported = {entry.dll.decode().lower() for entry in executable.DIRECTORY_ENTRY_IMPORT}
    assert imported and imported <= WINDOWS_DLLS, imported - WINDOWS_DLLS


def test_every_resource_is_in_language_1033_and_of_the_four_kinds(executable):
    found = resources(executable)
    assert {language for language, _ in found.values()} == {1033}
    assert {kind for kind, _ in found} == {RT_ICON, RT_GROUP_ICON, RT_VERSION, RT_MANIFEST}


def test_icon_group_32512_holds_the_six_png_images_in_order(executable):
    found = resources(executable)
    assert [key for key in found if key[0] == RT_GROUP_ICON] == [(RT_GROUP_ICON, 32512)]
    group = found[(RT_GROUP_ICON, 32512)][1]
    reserved, kind, count = struct.unpack_from("<HHH", group)
    assert (reserved, kind, count) == (0, 1, 6)
    entries = [struct.unpack_from("<BBBBHHIH", group, 6 + 14 * at) for at in range(count)]
    for size, (width, height, colours, _, planes, bits, length, image_id), expected_id in zip(
            ICON_SIZES, entries, range(1, 7)):
        # 256 is written as 0 in a byte.
        assert (width, height) == (size % 256, size % 256)
        assert (colours, planes, bits, image_id) == (0, 1, 32, expected_id)
        image = found[(RT_ICON, image_id)][1]
        assert len(image) == length
        assert image == (SOURCE_DIR / "resources" / "icons" / f"{size}x{size}.png").read_bytes()


def test_the_version_block_and_its_strings(executable):
    fixed = executable.VS_FIXEDFILEINFO[0]
    assert (fixed.FileVersionMS, fixed.FileVersionLS) == (0x00000001, 0)
    assert (fixed.ProductVersionMS, fixed.ProductVersionLS) == (0x00000001, 0)
    assert (fixed.FileFlagsMask, fixed.FileFlags, fixed.FileOS) == (0x3F, 0, 0x00040004)
    assert (fixed.FileType, fixed.FileSubtype, fixed.FileDateMS, fixed.FileDateLS) == (1, 0, 0, 0)
    tables = [table for info in executable.FileInfo for block in info if hasattr(block, "StringTable")
              for table in block.StringTable]
    assert [(table.LangID, table.entries) for table in tables] == [(b"000004b0", {
        b"CompanyName": b"quorvex", b"FileDescription": b"Tallygrove", b"FileVersion": b"0.1.0",
        b"ProductName": b"Tallygrove", b"ProductVersion": b"0.1.0"})]


def test_the_manifest_is_the_334_byte_file(executable):
    language, manifest = resources(executable)[(RT_MANIFEST, 1)]
    assert len(manifest) == 334
    assert manifest == (pathlib.Path(SOURCE_DIR) / "resources" / "tallygrove.manifest").read_bytes()
    assert b'name="Microsoft.Windows.Common-Controls"' in manifest and b'version="6.0.0.0"' in manifest


BUILD_DIR = pathlib.Path(os.environ.get("TALLYGROVE_WINDOWS_BUILD_DIR", SOURCE_DIR / "build-windows"))
LOADER = "WebView2Loader.dll"
# Our words in French and German, beside the program as the program looks for them.
CATALOGS = [f"locale/{language}/LC_MESSAGES/tallygrove.mo" for language in ("de", "fr")]
# The notices of the code linked into the program besides ours, each with a line that shows it is the
# licence it is named for.
NOTICES = {
    "licenses/libidn2-COPYING.txt": "(see the file\nCOPYING.LESSERv3)",
    "licenses/libidn2-COPYING.LESSERv3.txt": "GNU LESSER GENERAL PUBLIC LICENSE",
    "licenses/libidn2-COPYINGv2.txt": "GNU GENERAL PUBLIC LICENSE",
    "licenses/libidn2-COPYING.unicode.txt": "UNICODE",
    "licenses/nlohmann-json.txt": "Permission is hereby granted, free of charge",
    "licenses/mingw-w64.txt": "winpthreads",
}
with_the_view = pytest.mark.skipif(not (PROGRAMS / LOADER).is_file(), reason="this tree has no WebView2 view")


def check_loader_beside_program(folder):
    """The program and Microsoft's x64 loader in one folder; the program does not import the loader,
    which it loads from its own folder at run time."""
    program = pefile.PE(str(folder / "tallygrove.exe"))
    imported = {entry.dll.decode().lower() for entry in program.DIRECTORY_ENTRY_IMPORT}
    assert LOADER.lower() not in imported
    assert not any(name.startswith("webview2") or name.startswith("embeddedbrowser") for name in imported)
    loader = pefile.PE(str(folder / LOADER))
    assert loader.FILE_HEADER.Machine == pefile.MACHINE_TYPE["IMAGE_FILE_MACHINE_AMD64"]
    exported = {symbol.name.decode() for symbol in loader.DIRECTORY_ENTRY_EXPORT.symbols if symbol.name}
    assert {"GetAvailableCoreWebView2BrowserVersionString", "CreateCoreWebView2EnvironmentWithOptions"} <= exported


@with_the_view
def test_the_build_tree_has_the_loader_beside_the_program():
    check_loader_beside_program(PROGRAMS)


@with_the_view
def test_the_install_and_the_zip_have_the_loader_its_licence_the_catalogs_and_a_readme(tmp_path):
    subprocess.run(["cmake", "--install", str(BUILD_DIR), "--prefix", str(tmp_path / "installed")], check=True,
                   stdout=subprocess.DEVNULL)
    installed = tmp_path / "installed" / "bin"
    check_loader_beside_program(installed)
    assert sorted(path.name for path in installed.iterdir()) == [
        "README.txt", "WebView2-LICENSE.txt", LOADER, "licenses", "locale", "tallygrove.exe"]
    assert sorted(str(path.relative_to(installed)) for path in (installed / "locale").rglob("*.mo")) == CATALOGS
    assert "Redistribution and use in source and binary forms" in (installed / "WebView2-LICENSE.txt").read_text()
    assert sorted(str(path.relative_to(installed)) for path in (installed / "licenses").iterdir()) == sorted(NOTICES)
    for notice, line in NOTICES.items():
        assert line in (installed / notice).read_text(), notice
    subprocess.run(["cpack", "-B", str(tmp_path / "package")], cwd=BUILD_DIR, check=True, stdout=subprocess.DEVNULL)
    [archive] = (tmp_path / "package").glob("Tallygrove-*-windows-x64.zip")
    unpacked = tmp_path / "unpacked"
    with zipfile.ZipFile(archive) as package:
        assert sorted(name for name in package.namelist() if not name.endswith("/")) == sorted(
            f"{archive.stem}/bin/{name}"
            for name in ("README.txt", "WebView2-LICENSE.txt", LOADER, "tallygrove.exe", *CATALOGS, *NOTICES))
        package.extractall(unpacked)
    check_loader_beside_program(unpacked / archive.stem / "bin")
