#!/usr/bin/env python3
"""Layout encoder: turns one window source (TOML) into its stored layout.

The source is the readable, reviewed form of a window; the stored layout is
generated from it at build time and never edited by hand. Writes the layout's
bytes (--bin), a C++ source that embeds them for screens/stored_layouts.h
(--cpp) and, optionally, a make-style dependency file listing the source and
the pictures it names (--depfile).

Uses the standard library only, so native and cross builds run the same
encoder and embed byte-identical layouts.
"""

from __future__ import annotations

import argparse
import re
import struct
import sys
import tomllib
import uuid
from dataclasses import dataclass
from pathlib import Path

MAGIC = bytes([0xFF, 0xCC, 0x31, 0x00])
RESERVED_SIZE = 36
PICTURE_TAG = bytes([0x6C, 0x74, 0x00, 0x00])
END_BYTE = 0xFF
MARK_CHILDREN, MARK_END_CHILDREN, MARK_SIBLING, MARK_END = 0x01, 0x02, 0x03, 0x04
TWIPS_PER_PIXEL = 15

KINDS = {
    "picture box": 0,
    "label": 1,
    "frame": 3,
    "button": 4,
    "timer": 11,
}
WINDOW_KIND = 13

# For each kind: source key -> (code, value type). The encoder writes the
# entries of a block sorted by code, so a source may list them in any order.
PROPERTIES: dict[int, dict[str, tuple[int, str]]] = {
    WINDOW_KIND: {
        "caption": (0x01, "text"),
        "code_19": (0x19, "four bytes"),
        "code_23": (0x23, "four bytes"),
        "link_topic": (0x24, "text"),
        "code_28": (0x28, "byte"),
        "code_32": (0x32, "byte"),
        "client": (0x35, "four 32-bit integers"),
    },
    KINDS["button"]: {
        "caption": (0x01, "text"),
        "rect": (0x04, "four 16-bit integers"),
        "tab_index": (0x11, "16-bit integer"),
    },
    KINDS["label"]: {
        "caption": (0x01, "text"),
        "rect": (0x05, "four 16-bit integers"),
        "tab_index": (0x12, "16-bit integer"),
    },
    KINDS["frame"]: {
        "rect": (0x05, "four 16-bit integers"),
        "tab_index": (0x12, "16-bit integer"),
    },
    KINDS["picture box"]: {
        "picture": (0x03, "picture"),
        "rect": (0x05, "four 16-bit integers"),
        "visible": (0x0A, "hidden flag"),
        "tab_index": (0x12, "16-bit integer"),
        "code_1a": (0x1A, "four bytes"),
    },
    KINDS["timer"]: {
        "interval": (0x03, "32-bit integer"),
        "code_07": (0x07, "32-bit integer"),
        "code_08": (0x08, "32-bit integer"),
    },
}

# Properties that every on-screen control must carry, and the window too.
REQUIRED = {
    WINDOW_KIND: ("client",),
    KINDS["button"]: ("rect", "tab_index"),
    KINDS["label"]: ("rect", "tab_index"),
    KINDS["frame"]: ("rect", "tab_index"),
    KINDS["picture box"]: ("rect", "tab_index", "picture"),
    KINDS["timer"]: (),
}

NAME_PATTERN = re.compile(r"[A-Za-z0-9]+")


class SourceError(Exception):
    """A window source that breaks a rule of the stored layout."""


@dataclass
class Context:
    source: Path
    assets: Path
    pictures: list[Path]


def fail(where: str, message: str) -> None:
    raise SourceError(f"{where}: {message}")


# ---- values -----------------------------------------------------------------


def text_value(where: str, value: object) -> bytes:
    """A caption: a string, or a list of pieces (strings and {spaces = n})."""
    pieces = value if isinstance(value, list) else [value]
    parts: list[str] = []
    for piece in pieces:
        if isinstance(piece, str):
            parts.append(piece)
        elif isinstance(piece, dict) and set(piece) == {"spaces"} and isinstance(piece["spaces"], int) \
                and not isinstance(piece["spaces"], bool) and piece["spaces"] > 0:
            parts.append(" " * piece["spaces"])
        else:
            fail(where, f"a text piece is a string or {{ spaces = N }} with N > 0, not {piece!r}")
    text = "".join(parts)
    for position, char in enumerate(text):
        if ord(char) < 0x20 or 0x7F <= ord(char) <= 0x9F:
            fail(where, f"control character U+{ord(char):04X} at character {position}")
    try:
        encoded = text.encode("cp1252")
    except UnicodeEncodeError as error:
        fail(where, f"character {text[error.start]!r} at character {error.start} has no code page 1252 byte")
    if len(encoded) > 0xFFFF:
        fail(where, "text longer than 65535 bytes")
    return struct.pack("<H", len(encoded)) + encoded + b"\x00"


def integer(where: str, value: object, low: int, high: int) -> int:
    if not isinstance(value, int) or isinstance(value, bool) or not low <= value <= high:
        fail(where, f"an integer from {low} to {high} expected, not {value!r}")
    return value  # type: ignore[return-value]


def four_bytes(where: str, value: object) -> bytes:
    """Four bytes written as hexadecimal pairs: "01 00 42 00"."""
    if not isinstance(value, str) or not re.fullmatch(r"[0-9A-Fa-f]{2}( [0-9A-Fa-f]{2}){3}", value):
        fail(where, f'four hexadecimal bytes such as "01 00 42 00" expected, not {value!r}')
    return bytes.fromhex(value)  # type: ignore[arg-type]


def rectangle(where: str, value: object, bits: int) -> bytes:
    if not isinstance(value, list) or len(value) != 4:
        fail(where, "[left, top, width, height] in twips expected")
    high = (1 << bits) - 1 if bits == 16 else 0x7FFFFFFF
    numbers = [integer(where, number, 0, high) for number in value]  # type: ignore[union-attr]
    for number in numbers:
        if number % TWIPS_PER_PIXEL:
            fail(where, f"{number} twips is not a whole number of pixels (a multiple of {TWIPS_PER_PIXEL})")
    return struct.pack("<4H" if bits == 16 else "<4I", *numbers)


def picture(where: str, value: object, context: Context) -> bytes:
    if not isinstance(value, str) or not value:
        fail(where, "a picture file name relative to the assets folder expected")
    path = context.assets / value  # type: ignore[operator]
    try:
        image = path.read_bytes()
    except OSError as error:
        fail(where, f"cannot read picture {value!r}: {error.strerror}")
    check_image(where, value, image)  # type: ignore[arg-type]
    context.pictures.append(path.resolve())
    blob = PICTURE_TAG + struct.pack("<I", len(image)) + image
    return struct.pack("<I", len(blob)) + blob


BITMAP_DEPTHS = (1, 4, 8, 24, 32)


def check_bitmap(where: str, name: str, image: bytes) -> None:
    """An uncompressed bitmap of a depth that every platform draws alike, its
    palette and rows inside the file, as the reader requires."""
    (file_size,) = struct.unpack_from("<I", image, 2)
    if file_size != len(image):
        fail(where, f"bitmap {name!r} says it is {file_size} bytes but holds {len(image)}")
    if len(image) < 14 + 40:
        fail(where, f"bitmap {name!r} has no room for its 40-byte info header")
    (pixels_at,) = struct.unpack_from("<I", image, 10)
    header_size, width, height, planes, bits, compression = struct.unpack_from("<IiiHHI", image, 14)
    (colours,) = struct.unpack_from("<I", image, 46)
    if header_size < 40 or 14 + header_size > len(image):
        fail(where, f"bitmap {name!r} has an info header of {header_size} bytes")
    if width <= 0 or height == 0 or planes != 1 or bits not in BITMAP_DEPTHS:
        fail(where, f"bitmap {name!r} is {width} by {height} pixels in {planes} plane(s) of {bits} bits, "
                    f"not one plane of {', '.join(map(str, BITMAP_DEPTHS))} bits")
    if compression != 0:
        fail(where, f"bitmap {name!r} has compression {compression}; only uncompressed bitmaps are drawn")
    if colours == 0 and bits <= 8:
        colours = 1 << bits
    palette_end = 14 + header_size + 4 * colours
    if colours > 256 or palette_end > len(image) or pixels_at < palette_end:
        fail(where, f"bitmap {name!r} has a palette of {colours} colours that does not fit before its pixels")
    row_length = (width * bits + 31) // 32 * 4
    if pixels_at + row_length * abs(height) > len(image):
        fail(where, f"bitmap {name!r} has rows that run past its end")


def check_image(where: str, name: str, image: bytes) -> None:
    """The reader tells the format from the image's own bytes; refuse what it would refuse."""
    if image[:2] == b"BM" and len(image) >= 14:
        check_bitmap(where, name, image)
    elif len(image) >= 4 and image[:2] == b"\xFF\xD8":
        if image[-2:] != b"\xFF\xD9":
            fail(where, f"JPEG {name!r} does not end with the end-of-image marker FF D9")
    else:
        fail(where, f"picture {name!r} is neither a bitmap nor a JPEG file")


def encode_value(where: str, value_type: str, value: object, context: Context) -> bytes:
    if value_type == "text":
        return text_value(where, value)
    if value_type == "byte":
        return bytes([integer(where, value, 0, 0xFF)])
    if value_type == "16-bit integer":
        return struct.pack("<H", integer(where, value, 0, 0xFFFF))
    if value_type == "32-bit integer":
        return struct.pack("<I", integer(where, value, 0, 0xFFFFFFFF))
    if value_type == "four bytes":
        return four_bytes(where, value)
    if value_type == "four 16-bit integers":
        return rectangle(where, value, 16)
    if value_type == "four 32-bit integers":
        return rectangle(where, value, 32)
    if value_type == "picture":
        return picture(where, value, context)
    if value_type == "hidden flag":
        # The flag is stored only for a hidden box, as 0; a visible box omits it.
        if value is not False:
            fail(where, "only `visible = false` is stored; leave it out for a visible box")
        return b"\x00"
    raise AssertionError(value_type)


# ---- blocks and the layout ---------------------------------------------------


def encode_block(where: str, index: int, name: str, kind: int, properties: dict, context: Context) -> bytes:
    if not NAME_PATTERN.fullmatch(name):
        fail(where, f"name {name!r} must be letters and digits only")
    table = PROPERTIES[kind]
    entries: list[tuple[int, bytes]] = []
    for key, value in properties.items():
        if key not in table:
            fail(where, f"unknown property {key!r} for this kind (known: {', '.join(sorted(table))})")
        code, value_type = table[key]
        entries.append((code, encode_value(f"{where}, {key}", value_type, value, context)))
    for key in REQUIRED[kind]:
        if key not in properties:
            fail(where, f"property {key!r} is required")
    entries.sort()
    body = struct.pack("<BH", index, len(name)) + name.encode("ascii") + bytes([0, kind])
    body += b"".join(bytes([code]) + value for code, value in entries)
    size = 4 + len(body) + 1
    return struct.pack("<I", size) + body + bytes([END_BYTE])


def guid(where: str, value: object) -> bytes:
    try:
        return uuid.UUID(str(value)).bytes_le  # 32-bit field and two 16-bit fields little-endian
    except ValueError:
        fail(where, f"a GUID written as xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx expected, not {value!r}")
    raise AssertionError


def check_keys(where: str, table: dict, allowed: set[str]) -> None:
    unknown = set(table) - allowed
    if unknown:
        fail(where, f"unknown key(s) {', '.join(sorted(unknown))}")


def encode_layout(source: dict, context: Context) -> tuple[str, bytes, bytes]:
    """Returns the window name, the class identifier and the layout's bytes."""
    where = str(context.source.name)
    check_keys(where, source, {"name", "class_id", "interface_id", "kind_id", "window", "control"})
    name = source.get("name")
    if not isinstance(name, str):
        fail(where, "`name` (the window class's name) is required")
    ids = [guid(f"{where}, {key}", source.get(key)) for key in ("class_id", "interface_id", "kind_id")]
    if ids[0] == ids[1]:
        fail(where, "the class and interface identifiers must differ")
    window = source.get("window")
    if not isinstance(window, dict):
        fail(where, "a [window] table is required")
    controls = source.get("control", [])
    if not isinstance(controls, list) or not controls:
        fail(where, "at least one [[control]] is required")
    if len(controls) > 0xFF:
        fail(where, "at most 255 controls fit the control count")

    blocks = [encode_block(f"{where}, window {name}", 0, name, WINDOW_KIND, window, context)]
    names: set[str] = set()
    tab_indexes: list[int] = []
    for position, control in enumerate(controls, start=1):
        cwhere = f"{where}, control {position}"
        if not isinstance(control, dict):
            fail(cwhere, "a table expected")
        fields = dict(control)
        cname = fields.pop("name", None)
        kind_name = fields.pop("kind", None)
        index = fields.pop("index", None)
        if not isinstance(cname, str):
            fail(cwhere, "`name` is required")
        cwhere = f"{where}, control {cname}"
        if kind_name not in KINDS:
            fail(cwhere, f"kind must be one of {', '.join(KINDS)}, not {kind_name!r}")
        if index != position:
            fail(cwhere, f"index {index!r} out of order: the controls' indexes run 1, 2, 3 in stacking order, "
                         f"so {position} is expected here")
        if cname in names:
            fail(cwhere, "a control of this name already stands in this window")
        names.add(cname)
        if "tab_index" in fields:
            tab_indexes.append(fields["tab_index"])
        blocks.append(encode_block(cwhere, index, cname, KINDS[kind_name], fields, context))
    if sorted(tab_indexes) != list(range(len(tab_indexes))):
        fail(where, f"tab indexes must run 0, 1, 2 and on without gaps or repeats, not {sorted(tab_indexes)}")

    body = blocks[0] + bytes([MARK_CHILDREN]) + bytes([MARK_SIBLING]).join(blocks[1:])
    body += bytes([MARK_END_CHILDREN, MARK_END])
    body_size = 4 + len(body)
    header = MAGIC + bytes([len(controls)]) + b"".join(ids) + bytes(RESERVED_SIZE)
    return name, ids[0], header + struct.pack("<I", body_size) + body


# ---- output ------------------------------------------------------------------

CPP_BYTES_PER_LINE = 64


def cpp_source(source_name: str, name: str, class_id: bytes, layout: bytes) -> str:
    """Embeds the bytes as one string literal of hexadecimal escapes: compilers
    read that many times faster than a braced list of 735 KB of numbers."""
    number = re.fullmatch(r"Form(\d+)", name)
    if not number:
        fail(source_name, f"window name {name!r} must be FormN to match screens/stored_layouts.h")
    n = number.group(1)
    lines = [
        f"// Generated by tools/layoutc.py from {source_name}; edit the source, not this file.",
        '#include "screens/stored_layouts.h"',
        "",
        "// One literal holds the whole layout, longer than the least that compilers must accept.",
        "#if defined(__GNUC__)",
        '#pragma GCC diagnostic ignored "-Woverlength-strings"',
        "#endif",
        "",
        "namespace quastrum::screens {",
        "",
        "namespace {",
        f"constexpr std::size_t kLayoutSize = {len(layout)};",
        "constexpr char kLayout[] =",
    ]
    for start in range(0, len(layout), CPP_BYTES_PER_LINE):
        lines.append('    "' + "".join(f"\\x{b:02X}" for b in layout[start:start + CPP_BYTES_PER_LINE]) + '"')
    lines += [
        "    ;",
        'static_assert(sizeof kLayout == kLayoutSize + 1, "the literal ends with one zero byte of its own");',
        "}  // namespace",
        "",
        f"std::span<const std::uint8_t> form{n}Layout() {{",
        "  return {reinterpret_cast<const std::uint8_t*>(kLayout), kLayoutSize};",
        "}",
        "",
        f"const forms::Guid kForm{n}ClassId = {{" + ", ".join(f"0x{b:02X}" for b in class_id) + "};",
        "",
        "}  // namespace quastrum::screens",
        "",
    ]
    return "\n".join(lines)


def write(path: Path, data: bytes) -> None:
    # Always written, even when unchanged: the build compares the outputs'
    # times with those of the source and the pictures.
    path.parent.mkdir(parents=True, exist_ok=True)
    path.write_bytes(data)


def depfile_path(path: Path) -> str:
    return str(path).replace("\\", "/").replace(" ", "\\ ")


def main(argv: list[str]) -> int:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("source", type=Path, help="the window source, FormN.toml")
    parser.add_argument("--assets", type=Path, required=True, help="folder the picture names are relative to")
    parser.add_argument("--bin", type=Path, help="write the stored layout's bytes here")
    parser.add_argument("--cpp", type=Path, help="write the C++ source that embeds the layout here")
    parser.add_argument("--depfile", type=Path, help="write a make-style dependency file for --cpp/--bin here")
    args = parser.parse_args(argv)

    try:
        try:
            with args.source.open("rb") as stream:
                source = tomllib.load(stream)
        except (OSError, tomllib.TOMLDecodeError) as error:
            raise SourceError(f"{args.source.name}: {error}") from error
        context = Context(args.source, args.assets, [])
        name, class_id, layout = encode_layout(source, context)
        cpp = cpp_source(args.source.name, name, class_id, layout) if args.cpp else ""
    except SourceError as error:
        print(f"layoutc: {error}", file=sys.stderr)
        return 1

    if args.bin:
        write(args.bin, layout)
    if args.cpp:
        write(args.cpp, cpp.encode("utf-8"))
    if args.depfile:
        targets = [path for path in (args.cpp, args.bin) if path]
        inputs = [args.source.resolve(), *context.pictures]
        rule = " ".join(depfile_path(t) for t in targets) + ": " + " ".join(depfile_path(p) for p in inputs)
        write(args.depfile, (rule + "\n").encode("utf-8"))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
