"""The layout encoder: what it writes for a good window source, and the clear
error it gives for a source that breaks a rule of the stored layout.

Run: python3 -m unittest layoutc_test (with tools/ on PYTHONPATH).
"""

import copy
import struct
import tempfile
import unittest
from pathlib import Path

import layoutc

KIND_ID = "faace3d4-1ff6-4f88-8375-72a738ad856d"


def good_source() -> dict:
    return {
        "name": "Form1",
        "class_id": "97d57e86-864f-457b-b2e3-ba569b4eb4e2",
        "interface_id": "4c0fbe3d-6589-47bf-8174-f7fc9052c997",
        "kind_id": KIND_ID,
        "window": {"caption": "Solvendra", "code_23": "FF FF FF FF", "client": [4140, 3720, 4560, 1575]},
        "control": [
            {"index": 1, "name": "Command1", "kind": "button", "caption": "Cliquez pour continuer",
             "rect": [1320, 960, 1815, 495], "tab_index": 1},
            {"index": 2, "name": "Picture1", "kind": "picture box", "picture": "small.bmp",
             "rect": [120, 120, 735, 735], "tab_index": 0, "visible": False},
        ],
    }


def bitmap(width: int = 3, height: int = 2, bits: int = 24, compression: int = 0, bytes_cut: int = 0) -> bytes:
    """A small bitmap without a palette, whole or with bytes cut off its rows."""
    row_length = (width * bits + 31) // 32 * 4
    rows = bytes(row_length * abs(height) - bytes_cut)
    return b"BM" + struct.pack("<IIIIiiHHIIiiII", 54 + len(rows), 0, 54, 40, width, height, 1, bits, compression,
                               len(rows), 3780, 3780, 0, 0) + rows


class EncoderTest(unittest.TestCase):
    def setUp(self) -> None:
        self.folder = tempfile.TemporaryDirectory()
        self.assets = Path(self.folder.name)
        (self.assets / "small.bmp").write_bytes(bitmap())
        (self.assets / "wrong_size.bmp").write_bytes(bitmap()[:-4])
        (self.assets / "compressed.bmp").write_bytes(bitmap(bits=8, compression=1))
        (self.assets / "sixteen_bits.bmp").write_bytes(bitmap(bits=16))
        (self.assets / "cut_rows.bmp").write_bytes(bitmap(height=-2, bytes_cut=1))
        (self.assets / "photo.jpg").write_bytes(b"\xFF\xD8" + bytes(10) + b"\xFF\xD9")
        (self.assets / "cut.jpg").write_bytes(b"\xFF\xD8" + bytes(10))
        (self.assets / "text.txt").write_bytes(b"not a picture at all")

    def tearDown(self) -> None:
        self.folder.cleanup()

    def encode(self, source: dict) -> bytes:
        context = layoutc.Context(Path("Form1.toml"), self.assets, [])
        return layoutc.encode_layout(source, context)[2]

    def test_writes_the_example_block_byte_for_byte(self) -> None:
        layout = self.encode(good_source())
        expected = bytes.fromhex("38000000 01 0800") + b"Command1" + bytes.fromhex("00 04 01 1600") + \
            b"Cliquez pour continuer" + bytes.fromhex("00 04 2805C0031707EF01 11 0100 FF")
        self.assertIn(expected, layout)

    def test_writes_codes_in_ascending_order_whatever_the_source_order(self) -> None:
        source = good_source()
        source["window"] = dict(reversed(list(source["window"].items())))
        layout = self.encode(source)
        window_block = layout[93:93 + struct.unpack_from("<I", layout, 93)[0]]
        self.assertEqual(window_block[14:15], b"\x01")          # caption first
        self.assertEqual(window_block[27:28], b"\x23")          # then 0x23
        self.assertEqual(window_block[32:33], b"\x35")          # the client rectangle last
        self.assertEqual(window_block[-1:], b"\xFF")

    def test_joins_caption_pieces_and_converts_to_code_page_1252(self) -> None:
        source = good_source()
        source["control"][0]["caption"] = [{"spaces": 3}, "d\u00e9", {"spaces": 2}, "\u00e0"]
        layout = self.encode(source)
        self.assertIn(b"\x08\x00   d\xE9  \xE0\x00", layout)

    def test_wraps_pictures_with_tag_and_image_size(self) -> None:
        layout = self.encode(good_source())
        size = len(bitmap())
        self.assertIn(b"\x03" + struct.pack("<I", size + 8) + b"lt\x00\x00" + struct.pack("<I", size) + b"BM", layout)
        self.assertTrue(layout.endswith(b"\xFF\x02\x04"))
        self.assertEqual(struct.unpack_from("<I", layout, 89)[0], len(layout) - 89)

    def test_refuses_sources_that_break_a_rule(self) -> None:
        def control(i, **changes):
            def change(source):
                source["control"][i].update(changes)
            return change

        def window(**changes):
            def change(source):
                source["window"].update(changes)
            return change

        def drop_client(source):
            del source["window"]["client"]

        def swap_controls(source):
            source["control"].reverse()

        cases = [
            ("unknown property for the kind", control(0, interval=50), "unknown property 'interval'"),
            ("position code of another kind", window(rect=[0, 0, 15, 15]), "unknown property 'rect'"),
            ("index out of order", swap_controls, "index 2 out of order"),
            ("missing client rectangle", drop_client, "property 'client' is required"),
            ("control character", control(0, caption="a\nb"), "control character U+000A"),
            ("character outside code page 1252", control(0, caption="\u0151"), "no code page 1252 byte"),
            ("empty run of spaces", control(0, caption=[{"spaces": 0}]), "a text piece"),
            ("twips not whole pixels", control(0, rect=[1320, 960, 1815, 496]), "not a whole number of pixels"),
            ("negative position", control(0, rect=[-15, 960, 1815, 495]), "an integer from 0"),
            ("name not letters and digits", control(0, name="Command_1"), "letters and digits only"),
            ("name repeated", control(1, name="Command1"), "already stands"),
            ("unknown kind", control(0, kind="checkbox"), "kind must be one of"),
            ("visible flag stored as true", control(1, visible=True), "only `visible = false`"),
            ("tab indexes with a gap", control(0, tab_index=2), "tab indexes must run 0, 1, 2"),
            ("four bytes malformed", window(code_19="01 00 42"), "four hexadecimal bytes"),
            ("byte out of range", window(code_28=256), "an integer from 0 to 255"),
            ("missing picture file", control(1, picture="absent.bmp"), "cannot read picture"),
            ("bitmap size field wrong", control(1, picture="wrong_size.bmp"), "says it is 78 bytes but holds 74"),
            ("compressed bitmap", control(1, picture="compressed.bmp"), "has compression 1"),
            ("bitmap of 16 bits", control(1, picture="sixteen_bits.bmp"), "not one plane of 1, 4, 8, 24, 32 bits"),
            ("bitmap rows past its end", control(1, picture="cut_rows.bmp"), "rows that run past its end"),
            ("JPEG without end marker", control(1, picture="cut.jpg"), "does not end with"),
            ("neither bitmap nor JPEG", control(1, picture="text.txt"), "neither a bitmap nor a JPEG"),
            ("same class and interface", lambda s: s.update(interface_id=s["class_id"]), "must differ"),
            ("bad GUID", lambda s: s.update(kind_id="not-a-guid"), "a GUID"),
        ]
        for name, change, message in cases:
            with self.subTest(name):
                source = copy.deepcopy(good_source())
                change(source)
                with self.assertRaises(layoutc.SourceError) as raised:
                    self.encode(source)
                self.assertIn(message, str(raised.exception))

    def test_a_jpeg_picture_is_accepted(self) -> None:
        source = good_source()
        source["control"][1]["picture"] = "photo.jpg"
        self.assertIn(b"\xFF\xD8", self.encode(source))


if __name__ == "__main__":
    unittest.main()
