"""A reader of the 32-bit Windows resource file format (.res), as documented for RESOURCEHEADER,
GRPICONDIR and VS_VERSIONINFO: just enough to check what the build compiled, value by value."""

import struct
from dataclasses import dataclass

RT_ICON = 3
RT_GROUP_ICON = 14
RT_VERSION = 16
RT_MANIFEST = 24


def _align4(offset):
    return (offset + 3) & ~3


def _name_or_ordinal(data, offset):
    """A resource type or name: 0xFFFF and a 16-bit ordinal, or a NUL-ended UTF-16LE string."""
    (first,) = struct.unpack_from("<H", data, offset)
    if first == 0xFFFF:
        (ordinal,) = struct.unpack_from("<H", data, offset + 2)
        return ordinal, offset + 4
    end = offset
    while struct.unpack_from("<H", data, end)[0] != 0:
        end += 2
    return data[offset:end].decode("utf-16-le"), end + 2


@dataclass(frozen=True)
class Resource:
    type: object
    name: object
    language: int
    memory_flags: int
    data_version: int
    version: int
    characteristics: int
    data: bytes


def read_resources(data):
    """Every entry of a .res file in file order, the leading empty entry left out."""
    resources = []
    offset = 0
    while offset < len(data):
        data_size, header_size = struct.unpack_from("<II", data, offset)
        type_, cursor = _name_or_ordinal(data, offset + 8)
        name, cursor = _name_or_ordinal(data, cursor)
        cursor = _align4(cursor)
        data_version, memory_flags, language, version, characteristics = struct.unpack_from(
            "<IHHII", data, cursor)
        cursor += 16
        if cursor - offset != header_size:
            raise ValueError(f"header at {offset} says {header_size} bytes, holds {cursor - offset}")
        body = data[offset + header_size: offset + header_size + data_size]
        if len(body) != data_size:
            raise ValueError(f"entry at {offset} runs past the end of the file")
        if not (offset == 0 and data_size == 0 and type_ == 0 and name == 0):
            resources.append(Resource(type_, name, language, memory_flags, data_version, version,
                                      characteristics, body))
        offset = _align4(offset + header_size + data_size)
    return resources


@dataclass(frozen=True)
class GroupIconEntry:
    width: int
    height: int
    colour_count: int
    reserved: int
    planes: int
    bit_count: int
    bytes_in_resource: int
    image_id: int


def read_group_icon(data):
    """GRPICONDIR: reserved 0, type 1, then 14-byte entries."""
    reserved, kind, count = struct.unpack_from("<HHH", data, 0)
    if reserved != 0 or kind != 1:
        raise ValueError(f"not an icon group (reserved {reserved}, type {kind})")
    if len(data) != 6 + 14 * count:
        raise ValueError(f"icon group of {count} entries is {len(data)} bytes long")
    return [GroupIconEntry(*struct.unpack_from("<BBBBHHIH", data, 6 + 14 * i)) for i in range(count)]


@dataclass
class VersionNode:
    key: str
    value_type: int  # 0 binary, 1 text
    value: object    # bytes, or str without its NUL
    children: list


def _read_version_node(data, offset):
    length, value_length, value_type = struct.unpack_from("<HHH", data, offset)
    end = offset + length
    key, cursor = _name_or_ordinal(data, offset + 6)
    cursor = _align4(cursor)
    if value_type == 1:
        # A text value's length counts UTF-16 code units, its NUL included.
        raw = data[cursor: cursor + 2 * value_length]
        if value_length and raw[-2:] != b"\0\0":
            raise ValueError(f"text value of {key!r} does not end with NUL")
        value = raw[:-2].decode("utf-16-le") if value_length else ""
        cursor += 2 * value_length
    else:
        value = data[cursor: cursor + value_length]
        cursor += value_length
    children = []
    cursor = _align4(cursor)
    while cursor < end:
        child, cursor = _read_version_node(data, cursor)
        children.append(child)
        cursor = _align4(cursor)
    if cursor != _align4(end):
        raise ValueError(f"children of {key!r} overrun its length")
    return VersionNode(key, value_type, value, children), end


def read_version_info(data):
    node, end = _read_version_node(data, 0)
    if node.key != "VS_VERSION_INFO":
        raise ValueError(f"version block is keyed {node.key!r}")
    if _align4(end) != _align4(len(data)):
        raise ValueError("bytes after the version block")
    return node


FIXED_FIELDS = ("signature", "struct_version", "file_version_ms", "file_version_ls",
                "product_version_ms", "product_version_ls", "file_flags_mask", "file_flags",
                "file_os", "file_type", "file_subtype", "file_date_ms", "file_date_ls")


def read_fixed_file_info(value):
    """VS_FIXEDFILEINFO, 13 32-bit fields."""
    if len(value) != 52:
        raise ValueError(f"fixed part is {len(value)} bytes, not 52")
    return dict(zip(FIXED_FIELDS, struct.unpack("<13I", value)))


def four_part_version(most, least):
    return (most >> 16, most & 0xFFFF, least >> 16, least & 0xFFFF)
