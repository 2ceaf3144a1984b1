"""The compiled Windows resources (.res), read with our own reader of the format, hold exactly the
icon group, version block and manifest that the executable must carry."""

import struct
import xml.etree.ElementTree as ElementTree

import pytest

from res_reader import (RT_GROUP_ICON, RT_ICON, RT_MANIFEST, RT_VERSION, four_part_version,
                        read_fixed_file_info, read_group_icon, read_resources, read_version_info)

ENGLISH_US = 1033
# The group's order: (size, image id).
GROUP_ORDER = [(32, 1), (16, 2), (24, 3), (48, 4), (64, 5), (256, 6)]
VERSION_STRINGS = [
    ("CompanyName", "quorvex"),
    ("FileDescription", "Tallygrove"),
    ("FileVersion", "0.1.0"),
    ("ProductName", "Tallygrove"),
    ("ProductVersion", "0.1.0"),
]
MANIFEST_NS = "urn:schemas-microsoft-com:asm.v1"
COMMON_CONTROLS = {
    "type": "win32",
    "name": "Microsoft.Windows.Common-Controls",
    "version": "6.0.0.0",
    "processorArchitecture": "*",
    "publicKeyToken": "6595b64144ccf1df",
    "language": "*",
}


@pytest.fixture(scope="module")
def resources(res_file):
    return read_resources(res_file.read_bytes())


def of_type(resources, kind):
    return [r for r in resources if r.type == kind]


def test_only_icons_group_version_and_manifest(resources):
    assert sorted((r.type, r.name) for r in resources) == sorted(
        [(RT_ICON, image_id) for _, image_id in GROUP_ORDER]
        + [(RT_GROUP_ICON, 32512), (RT_VERSION, 1), (RT_MANIFEST, 1)])
    assert {r.language for r in resources} == {ENGLISH_US}


def test_icon_group_entries_in_order(resources):
    (group,) = of_type(resources, RT_GROUP_ICON)
    entries = read_group_icon(group.data)
    assert [(e.width, e.height, e.image_id) for e in entries] == [
        (size % 256, size % 256, image_id) for size, image_id in GROUP_ORDER]
    for entry in entries:
        assert (entry.planes, entry.bit_count, entry.colour_count, entry.reserved) == (1, 32, 0, 0), entry


def test_icon_images_are_the_png_files(resources, icon_folder):
    (group,) = of_type(resources, RT_GROUP_ICON)
    entries = {e.image_id: e for e in read_group_icon(group.data)}
    images = {r.name: r for r in of_type(resources, RT_ICON)}
    for size, image_id in GROUP_ORDER:
        png = (icon_folder / f"{size}x{size}.png").read_bytes()
        assert images[image_id].data == png, f"icon {image_id} is not {size}x{size}.png"
        assert entries[image_id].bytes_in_resource == len(png)


def test_version_block_fixed_part(resources):
    (version,) = of_type(resources, RT_VERSION)
    root = read_version_info(version.data)
    fixed = read_fixed_file_info(root.value)
    assert fixed["signature"] == 0xFEEF04BD and fixed["struct_version"] == 0x00010000
    assert four_part_version(fixed["file_version_ms"], fixed["file_version_ls"]) == (0, 1, 0, 0)
    assert four_part_version(fixed["product_version_ms"], fixed["product_version_ls"]) == (0, 1, 0, 0)
    assert (fixed["file_flags_mask"], fixed["file_flags"]) == (0x3F, 0)
    assert fixed["file_os"] == 0x00040004
    assert (fixed["file_type"], fixed["file_subtype"]) == (1, 0)
    assert (fixed["file_date_ms"], fixed["file_date_ls"]) == (0, 0)


def test_version_block_strings_and_translation(resources):
    (version,) = of_type(resources, RT_VERSION)
    root = read_version_info(version.data)
    assert [c.key for c in root.children] == ["StringFileInfo", "VarFileInfo"]
    string_info, var_info = root.children
    (table,) = string_info.children
    assert table.key == "000004b0"
    assert [(s.key, s.value) for s in table.children] == VERSION_STRINGS
    assert all(s.value_type == 1 for s in table.children)
    (translation,) = var_info.children
    assert translation.key == "Translation" and translation.value_type == 0
    assert translation.value == struct.pack("<HH", 0x0000, 0x04B0)


def test_manifest_bytes(resources, source_dir):
    (manifest,) = of_type(resources, RT_MANIFEST)
    assert len(manifest.data) == 334
    assert manifest.data == (source_dir / "resources" / "tallygrove.manifest").read_bytes()
    # No XML declaration, no execution level, DPI awareness or supported systems: one dependency.
    assert manifest.data.startswith(b"<assembly ")
    root = ElementTree.fromstring(manifest.data)
    assert root.tag == f"{{{MANIFEST_NS}}}assembly" and root.attrib == {"manifestVersion": "1.0"}
    elements = [element.tag.split("}")[1] for element in root.iter()]
    assert elements == ["assembly", "dependency", "dependentAssembly", "assemblyIdentity"]
    identity = root.find(f"{{{MANIFEST_NS}}}dependency/{{{MANIFEST_NS}}}dependentAssembly/"
                         f"{{{MANIFEST_NS}}}assemblyIdentity")
    assert identity.attrib == COMMON_CONTROLS
