#!/usr/bin/python3
"""Checks the built Quastrum.exe with a reader that is not ours (pefile).

    /usr/bin/python3 tests/win32/check_pe.py build/win32/app/Quastrum.exe [LAYOUTS_DIR]

It must be a 32-bit GUI program for Intel 386 that needs no DLL beyond those
Windows ships, and none of COM's at start, whose version record and icon are
exactly the program's. With
LAYOUTS_DIR (a build's folder of FormN.bin, such as the Linux build's), each
of those stored layouts must be embedded in the file byte for byte.
"""

import pathlib
import struct
import sys

import pefile

RT_ICON = 3
RT_GROUP_ICON = 14
RT_VERSION = 16
LANG_NEUTRAL = 0
LANG_EN_US = 0x0409

EXPECTED_STRINGS = [
    ("CompanyName", "Vantorell"),
    ("ProductName", "Quastrum"),
    ("FileVersion", "1.00"),
    ("ProductVersion", "1.00"),
    ("InternalName", "Quastrum"),
    ("OriginalFilename", "Quastrum.exe"),
]

# DLLs that every Windows installation carries. The runtimes of the compiler
# (libstdc++, libgcc, libwinpthread) are not among them.
SYSTEM_DLLS = {
    "advapi32.dll", "comctl32.dll", "comdlg32.dll", "gdi32.dll", "kernel32.dll", "msvcrt.dll",
    "ole32.dll", "oleaut32.dll", "shell32.dll", "shlwapi.dll", "user32.dll", "uxtheme.dll",
    "windowscodecs.dll",
}

# COM and the imaging component: the program loads them itself when it
# decodes its first JPEG, so that starting does not load them.
LOADED_WHEN_NEEDED = {"ole32.dll", "windowscodecs.dll"}

failures = []


def check(condition, what):
    print(("ok   " if condition else "FAIL ") + what)
    if not condition:
        failures.append(what)


def text(value):
    return value.decode("utf-8") if isinstance(value, bytes) else value


def resource_languages(pe, type_id):
    """{resource id: [language ids]} for one resource type."""
    result = {}
    directory = getattr(pe, "DIRECTORY_ENTRY_RESOURCE", None)
    for entry in directory.entries if directory else []:
        if entry.id != type_id:
            continue
        for resource in entry.directory.entries:
            result[resource.id if resource.id is not None else str(resource.name)] = [
                language.id for language in resource.directory.entries
            ]
    return result


def resource_data(pe, type_id):
    directory = getattr(pe, "DIRECTORY_ENTRY_RESOURCE", None)
    for entry in directory.entries if directory else []:
        if entry.id != type_id:
            continue
        for resource in entry.directory.entries:
            for language in resource.directory.entries:
                data = language.data.struct
                yield pe.get_data(data.OffsetToData, data.Size)


def check_headers(pe):
    check(pe.OPTIONAL_HEADER.Magic == 0x10B, "PE32, not PE32+ (optional header magic 0x10b)")
    check(pe.FILE_HEADER.Machine == 0x14C, "machine Intel 386 (0x14c)")
    check(pe.OPTIONAL_HEADER.Subsystem == 2, "subsystem Windows GUI (2)")


def check_imports(pe):
    names = sorted(text(entry.dll).lower() for entry in getattr(pe, "DIRECTORY_ENTRY_IMPORT", []))
    foreign = [name for name in names if name not in SYSTEM_DLLS]
    check(names and not foreign, "imports system DLLs only: " + ", ".join(names) +
          (" (not system: " + ", ".join(foreign) + ")" if foreign else ""))
    early = [name for name in names if name in LOADED_WHEN_NEEDED]
    check(not early, "imports neither " + " nor ".join(sorted(LOADED_WHEN_NEEDED)) +
          (" (imports " + ", ".join(early) + ")" if early else ""))


def check_fixed_version(pe):
    infos = getattr(pe, "VS_FIXEDFILEINFO", [])
    check(len(infos) == 1, "one fixed version part")
    if len(infos) != 1:
        return
    fixed = infos[0]
    rows = [
        ("FileVersion 1.0.0.0", (fixed.FileVersionMS, fixed.FileVersionLS), (0x00010000, 0)),
        ("ProductVersion 1.0.0.0", (fixed.ProductVersionMS, fixed.ProductVersionLS), (0x00010000, 0)),
        ("FileFlags 0", fixed.FileFlags, 0),
        ("FileOS VOS__WINDOWS32 (0x4)", fixed.FileOS, 0x4),
        ("FileType VFT_APP (1)", fixed.FileType, 1),
    ]
    for what, actual, expected in rows:
        check(actual == expected, f"fixed part: {what} (is {actual!r})")


def check_version_strings(pe):
    tables = []
    translations = []
    for info in getattr(pe, "FileInfo", []):
        for block in info:
            key = text(getattr(block, "Key", b""))
            if key == "StringFileInfo":
                tables.extend(block.StringTable)
            elif key == "VarFileInfo":
                for var in block.Var:
                    translations.extend(var.entry.items())
    check(len(tables) == 1, f"one string table (is {len(tables)})")
    if tables:
        table = tables[0]
        check(text(table.LangID).upper() == "040904B0",
              f"string table 040904B0, US English with Unicode strings (is {text(table.LangID)})")
        strings = [(text(key), text(value)) for key, value in table.entries.items()]
        check(strings == EXPECTED_STRINGS, "exactly six strings in order: " +
              ", ".join(f'{key}="{value}"' for key, value in strings))
    values = [(text(key), text(value)) for key, value in translations]
    check(values == [("Translation", "0x0409 0x04b0")], f"translation 0x0409/1200 (is {values})")
    languages = resource_languages(pe, RT_VERSION)
    check(list(languages.values()) == [[LANG_EN_US]], f"version record filed under US English (is {languages})")


def check_icon(pe):
    groups = resource_languages(pe, RT_GROUP_ICON)
    icons = resource_languages(pe, RT_ICON)
    check(len(groups) == 1, f"one icon group (is {len(groups)})")
    check(len(icons) == 1, f"one icon image (is {len(icons)})")
    languages = {language for entries in list(groups.values()) + list(icons.values()) for language in entries}
    check(languages == {LANG_NEUTRAL}, f"icon resources language-neutral (languages {sorted(languages)})")
    if len(groups) != 1 or len(icons) != 1:
        return
    group = next(resource_data(pe, RT_GROUP_ICON))
    reserved, kind, count = struct.unpack_from("<HHH", group)
    check((reserved, kind, count) == (0, 1, 1), f"icon group of one icon (header {reserved}, {kind}, {count})")
    width, height, colours, _, planes, bits = struct.unpack_from("<BBBBHH", group, 6)
    check((width, height) == (32, 32), f"icon 32 x 32 (is {width} x {height})")
    check(colours == 0 and bits == 8, f"icon in 256 colours (colour count {colours}, {bits} bits)")
    image = next(resource_data(pe, RT_ICON))
    size, image_width, image_height, _, image_bits = struct.unpack_from("<IiiHH", image)
    check(size == 40 and (image_width, image_height, image_bits) == (32, 64, 8),
          f"icon image a 32 x 32, 8-bit bitmap with its mask (header {size}, {image_width} x {image_height}, "
          f"{image_bits} bits)")


def check_layouts(pe, folder):
    data = pe.__data__
    for form in ["Form1", "Form2", "Form3", "Form4", "Form5"]:
        path = pathlib.Path(folder) / f"{form}.bin"
        layout = path.read_bytes() if path.is_file() else b""
        check(layout and data.find(layout) >= 0, f"{form}: the stored layout of {path} ({len(layout)} bytes) "
              "is embedded byte for byte")


def main():
    if len(sys.argv) not in (2, 3):
        print("usage: check_pe.py Quastrum.exe [LAYOUTS_DIR]", file=sys.stderr)
        return 2
    pe = pefile.PE(sys.argv[1])
    check_headers(pe)
    check_imports(pe)
    check_fixed_version(pe)
    check_version_strings(pe)
    check_icon(pe)
    if len(sys.argv) == 3:
        check_layouts(pe, sys.argv[2])
    print(f"{len(failures)} check(s) failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
