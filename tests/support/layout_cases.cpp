/*
 * Lists stored layouts together with what should become of them: they build, the reader refuses
 * them with a given rule at a given offset, or the picture decoder refuses them. Small helpers
 * prepare a common window, picture box and bitmap, and each case varies one of these or spells out
 * its own. Offsets of refusals come from the built layout itself, so they follow when a block
 * changes. The list is made once and shared, and cases are referred to by their index in it.
 */
#include "tests/support/layout_cases.h"

#include <utility>

namespace quastrum::testing {

namespace {

// Fields of a bitmap file, counted from its first byte.
constexpr std::size_t kBitmapPixelsOffsetField = 10;
// The file header takes 14 bytes, and the five fields before this one take 4 + 4 + 4 + 2 + 2 = 16.
constexpr std::size_t kBitmapCompressionField = 30;

using Verdict = LayoutCase::Verdict;

// A window of 200 by 150 pixels at (100, 120), with no control box.
BlockSource formT() { return window().caption("Solvendra").client(1500, 1800, 3000, 2250).noControlBox(); }

LayoutCase builds(std::string name, BuiltLayout layout, std::vector<ShownPicture> pictures = {}) {
  return {std::move(name), std::move(layout), Verdict::Builds, {}, 0, std::move(pictures)};
}

// The layout comes by value because callers also compute `offset` from theirs in the same call.
// They pass a copy, so the order in which the arguments are evaluated does not matter.
LayoutCase refused(std::string name, BuiltLayout layout, std::string rule, std::size_t offset) {
  return {std::move(name), std::move(layout), Verdict::Refused, std::move(rule), offset, {}};
}

// One picture box of 8 by 6 pixels, larger than the 5 by 3 bitmaps below,
// so that it shows its background right of and below the picture.
BlockSource pictureBox1(const Bytes& image) {
  // At 15 units to a pixel the box stands at (10, 10). Callers may chain another rect() or
  // tabIndex() to replace these values.
  return pictureBox("Picture1").picture(image).rect(150, 150, 120, 90).tabIndex(0);
}

LayoutCase bitmapCase(std::string name, const BitmapSource& source) {
  BuiltBitmap bitmap = buildBitmap(source);
  return builds(std::move(name), buildLayout(formT(), {pictureBox1(bitmap.file)}),
                {{"Picture1", std::move(bitmap.pixels)}});
}

std::vector<LayoutCase> makeCases() {
  std::vector<LayoutCase> cases;

  // ---- accepted, and built by every backend

  cases.push_back(builds("WindowLabelAndButtonWithoutCaption",
                         buildLayout(window().client(1500, 1800, 3000, 2250).noControlBox(),
                                     {button("Command1").rect(300, 300, 1200, 450).tabIndex(1),
                                      label("Label1").rect(300, 900, 1500, 375).tabIndex(0)})));

  // Edges between pixels go to the nearer one: the client area at (100.47,
  // 120.53) to (300.93, 270.07) pixels is (100, 121) to (301, 270).
  {
    // None of the coordinates and sizes below is a multiple of 15, so every edge needs rounding.
    // The tab indexes also run in another order than the blocks.
    const BuiltBitmap bitmap = buildBitmap({});
    cases.push_back(builds(
        "RectanglesOffTheWholePixels",
        buildLayout(window().caption("Solvendra").client(1507, 1808, 3007, 2243).noControlBox(),
                    {pictureBox("Picture1").picture(bitmap.file).rect(37, 52, 97, 67).tabIndex(3),
                     button("Command1").caption("OK").rect(8, 22, 1807, 503).tabIndex(0),
                     label("Label1").caption("x").rect(7, 23, 14, 29).tabIndex(1),
                     frame("Frame1").rect(22, 8, 2999, 1501).tabIndex(2)}),
        {{"Picture1", bitmap.pixels}}));
  }

  // Thirteen pixels fill one byte and five bits of the next, which covers a partly used byte. The
  // picture is also wider than its 8-pixel box.
  cases.push_back(bitmapCase("Bitmap1Bit", {.bitsPerPixel = 1, .width = 13}));
  cases.push_back(bitmapCase("Bitmap4Bit", {.bitsPerPixel = 4}));
  cases.push_back(bitmapCase("Bitmap8Bit", {.bitsPerPixel = 8}));
  // The short palette moves the pixels to 14 + 40 + 28 = 82, where a full one puts them at 1078.
  cases.push_back(bitmapCase("Bitmap8BitWithASevenColourPalette", {.bitsPerPixel = 8, .coloursUsed = 7}));
  cases.push_back(bitmapCase("Bitmap24Bit", {.bitsPerPixel = 24}));
  cases.push_back(bitmapCase("Bitmap32Bit", {.bitsPerPixel = 32}));
  // The expected pixels equal those of Bitmap8Bit; only the order of the stored rows and the sign
  // of the height differ.
  cases.push_back(bitmapCase("BitmapWithTopDownRows", {.bitsPerPixel = 8, .height = -3}));
  cases.push_back(bitmapCase("Bitmap24BitWithTopDownRows", {.bitsPerPixel = 24, .height = -3}));

  cases.push_back(builds("ControlsOfZeroSize",
                         buildLayout(formT(), {pictureBox1(buildBitmap({}).file).rect(0, 0, 0, 0).tabIndex(3),
                                               button("Command1").caption("OK").rect(300, 300, 0, 0).tabIndex(0),
                                               frame("Frame1").rect(600, 600, 0, 0).tabIndex(2),
                                               label("Label1").caption("Zero").rect(900, 900, 0, 0).tabIndex(1)})));

  // The timer's block has no entries at all, and the button alone carries a tab index.
  cases.push_back(builds("TimerWithoutInterval",
                         buildLayout(formT(), {button("Command1").caption("OK").rect(300, 300, 1200, 450).tabIndex(0),
                                               timer("Timer1")})));

  // ---- accepted, but only the platform's decoder can tell that it cannot decode the picture

  {
    const Bytes notAJpeg = {0xFF, 0xD8, 0x00, 0x00, 0x00, 0x00, 0xFF, 0xD9};
    LayoutCase jpeg = builds("JpegThatDoesNotDecode", buildLayout(formT(), {pictureBox1(notAJpeg)}));
    // builds() has set the verdict to Builds, so it is changed here before the case is stored.
    jpeg.verdict = Verdict::DecoderRefuses;
    cases.push_back(std::move(jpeg));
  }

  // ---- refused by the reader

  {
    // A missing entry has no place of its own, so the refusal is expected at the block's end byte.
    // The next two cases do the same.
    const BuiltLayout layout = buildLayout(formT(), {label("Label1").caption("x").tabIndex(0)});
    cases.push_back(refused("LabelWithoutRectangle", layout,
                            "block 1 (`Label1`): the label's block carries no position and size (code 0x05)",
                            layout.endByte("Label1")));
  }
  {
    const BuiltLayout layout = buildLayout(formT(), {button("Command1").caption("OK").rect(300, 300, 1200, 450)});
    cases.push_back(refused("ButtonWithoutTabIndex", layout,
                            "block 1 (`Command1`): the button's block carries no tab index (code 0x11)",
                            layout.endByte("Command1")));
  }
  {
    const BuiltLayout layout = buildLayout(formT(), {pictureBox("Picture1").rect(150, 150, 120, 90).tabIndex(0)});
    cases.push_back(refused("PictureBoxWithoutPicture", layout,
                            "block 1 (`Picture1`): the picture box's block carries no picture (code 0x03)",
                            layout.endByte("Picture1")));
  }
  {
    // Only the header field says compressed; the rows are written as usual. The refusal is
    // expected at that field inside the image.
    const BuiltLayout layout = buildLayout(formT(), {pictureBox1(buildBitmap({.compression = 1}).file)});
    cases.push_back(refused("BitmapWithRunLengthCompression", layout,
                            "block 1 (`Picture1`): bitmap's compression 1 is not 0 (uncompressed)",
                            layout.image("Picture1") + kBitmapCompressionField));
  }
  {
    // Three rows of 8 bytes from offset 1078 need 1102 bytes, and the file has 1101. The expected
    // place is the field that says where the pixels start.
    const BuiltLayout layout = buildLayout(formT(), {pictureBox1(buildBitmap({.bytesCut = 1}).file)});
    cases.push_back(refused("BitmapRowsPastItsFile", layout, "block 1 (`Picture1`): bitmap's 3 rows of 8 bytes",
                            layout.image("Picture1") + kBitmapPixelsOffsetField));
  }
  {
    // Both controls claim index 0. The second block is the one blamed, at its value and not at its
    // code byte.
    const BuiltLayout layout =
        buildLayout(formT(), {label("Label1").caption("x").rect(300, 900, 1500, 375).tabIndex(0),
                              button("Command1").caption("OK").rect(300, 300, 1200, 450).tabIndex(0)});
    cases.push_back(refused("TabIndexRepeated", layout,
                            "block 2 (`Command1`): tab index 0 repeats that of block 1 (`Label1`)",
                            layout.value("Command1", 0x11)));
  }
  {
    // Two controls should use indexes 0 and 1, so the 2 is out of range and not repeated.
    const BuiltLayout layout =
        buildLayout(formT(), {label("Label1").caption("x").rect(300, 900, 1500, 375).tabIndex(0),
                              button("Command1").caption("OK").rect(300, 300, 1200, 450).tabIndex(2)});
    cases.push_back(refused("TabIndexesWithAGap", layout,
                            "block 2 (`Command1`): tab index 2 leaves a gap: the window's 2 tab indexes",
                            layout.value("Command1", 0x11)));
  }
  return cases;
}

}  // namespace

const std::vector<LayoutCase>& layoutCases() {
  // Built on the first call and kept until the program ends, so references and indexes into the
  // list stay valid.
  static const std::vector<LayoutCase> cases = makeCases();
  return cases;
}

std::vector<std::size_t> casesTheReaderAccepts() {
  std::vector<std::size_t> accepted;
  for (std::size_t i = 0; i < layoutCases().size(); ++i) {
    // Cases that only the decoder refuses count as accepted here, since the reader lets them
    // through.
    if (layoutCases()[i].verdict != LayoutCase::Verdict::Refused) accepted.push_back(i);
  }
  return accepted;
}

}  // namespace quastrum::testing
