// Broken stored layouts: each breaks one rule of the encoding and must give
// an error that names the rule and the byte offset where it was found. The
// broken layouts are single mutations of the embedded Form1 (no pictures)
// and Form5 (one bitmap), placed with a walk over the intact layout.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <span>
#include <string>
#include <vector>

#include "forms/layout_reader.h"
#include "layout_walk.h"
#include "screens/stored_layouts.h"

namespace quastrum::forms {
namespace {

using Bytes = std::vector<std::uint8_t>;
using testing::LayoutWalk;
using testing::storedU32;
using testing::walkLayout;

Bytes copyOf(std::span<const std::uint8_t> layout) { return Bytes(layout.begin(), layout.end()); }

void putU32(Bytes& bytes, std::size_t offset, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[offset + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> (8 * i));
}

// After inserting or removing bytes, the body size must follow, so that only
// the rule under test is broken.
void fixBodySize(Bytes& bytes) { putU32(bytes, 89, static_cast<std::uint32_t>(bytes.size() - 89)); }

void erase(Bytes& bytes, std::size_t offset, std::size_t count) {
  bytes.erase(bytes.begin() + static_cast<std::ptrdiff_t>(offset),
              bytes.begin() + static_cast<std::ptrdiff_t>(offset + count));
}

// Offsets inside the intact layouts, found by walking them.
struct Places {
  LayoutWalk walk;
  std::size_t block(std::size_t i) const { return walk.blockStart[i]; }
  std::size_t blockEnd(std::size_t i) const { return walk.blockStart[i] + walk.blockSize[i]; }
};

// In Form1's Command1 block (see the example block): caption at +17, its
// length at +18, text at +20, zero byte at +42, rectangle code at +43, tab
// index code at +52, end byte at +55.
constexpr std::size_t kCommand1 = 1;
// In Form5's Picture1 block: code 0x03 at +17, blob size at +18, tag at +22,
// image size at +26, image at +30.
constexpr std::size_t kPicture1 = 1;
constexpr std::size_t kBlobSize = 18;
constexpr std::size_t kTag = 22;
constexpr std::size_t kImageSize = 26;
constexpr std::size_t kImage = 30;

enum class Base { Form1, Form5 };

struct Corruption {
  const char* name;
  Base base;
  std::function<void(Bytes&, const Places&)> mutate;
  const char* rule;  // a part of the message that names the broken rule
  std::function<std::size_t(const Bytes&, const Places&)> offset;
};

std::span<const std::uint8_t> baseLayout(Base base) {
  return base == Base::Form1 ? screens::form1Layout() : screens::form5Layout();
}

std::size_t at(std::size_t offset) { return offset; }

const std::vector<Corruption>& corruptions() {
  using P = const Places&;
  static const std::vector<Corruption> cases = {
      {"BadMagic", Base::Form1, [](Bytes& b, P) { b[1] = 0xCD; }, "magic FF CC 31 00 expected",
       [](const Bytes&, P) { return at(0); }},
      {"NonZeroReservedByte", Base::Form1, [](Bytes& b, P) { b[70] = 0x01; }, "reserved byte 01 is not zero",
       [](const Bytes&, P) { return at(70); }},
      {"BodySizeOneTooLarge", Base::Form1, [](Bytes& b, P) { putU32(b, 89, storedU32(b, 89) + 1); },
       "does not match the layout's length", [](const Bytes&, P) { return at(89); }},
      {"BodySizeOneTooSmall", Base::Form1, [](Bytes& b, P) { putU32(b, 89, storedU32(b, 89) - 1); },
       "does not match the layout's length", [](const Bytes&, P) { return at(89); }},
      {"BodySizeHuge", Base::Form1, [](Bytes& b, P) { putU32(b, 89, 0xFFFFFFFF); },
       "does not match the layout's length", [](const Bytes&, P) { return at(89); }},
      {"BlockSizeOneTooSmall", Base::Form1,
       [](Bytes& b, P p) { putU32(b, p.block(kCommand1), 55); },
       "block 1 (`Command1`): end byte FF missing", [](const Bytes&, P p) { return p.block(kCommand1) + 55; }},
      {"BlockSizeEndsInsideAValue", Base::Form1,
       [](Bytes& b, P p) { putU32(b, p.block(kCommand1), 53); },
       "block 1 (`Command1`): end byte FF expected, found 11", [](const Bytes&, P p) { return p.block(kCommand1) + 52; }},
      {"BlockSizeOneTooLarge", Base::Form1,
       [](Bytes& b, P p) { putU32(b, p.block(kCommand1), 57); },
       "block 1 (`Command1`): end byte FF reached before the end that the block size 57 gives",
       [](const Bytes&, P p) { return p.block(kCommand1) + 55; }},
      {"BlockSizeBelowTheSmallestBlock", Base::Form1,
       [](Bytes& b, P p) { putU32(b, p.block(2), 9); }, "block 2: block size 9 is smaller",
       [](const Bytes&, P p) { return p.block(2); }},
      {"BlockSizePastTheEnd", Base::Form1,
       [](Bytes& b, P p) { putU32(b, p.block(3), 0xFFFFFFF0); }, "block 3: block size 4294967280 runs past the end",
       [](const Bytes&, P p) { return p.block(3); }},
      {"WindowBlockSizePastTheEnd", Base::Form5,
       [](Bytes& b, P) { putU32(b, 93, static_cast<std::uint32_t>(b.size())); }, "block 0: block size",
       [](const Bytes&, P) { return at(93); }},
      {"EndByteMissing", Base::Form1, [](Bytes& b, P p) { b[p.block(kCommand1) + 55] = 0x00; },
       "block 1 (`Command1`): end byte FF expected, found 00",
       [](const Bytes&, P p) { return p.block(kCommand1) + 55; }},
      {"ControlIndexOutOfOrder", Base::Form1, [](Bytes& b, P p) { b[p.block(2) + 4] = 3; },
       "block 2: index 2 expected, found 3", [](const Bytes&, P p) { return p.block(2) + 4; }},
      {"WindowIndexNotZero", Base::Form1, [](Bytes& b, P) { b[97] = 1; }, "block 0: index 0 expected, found 1",
       [](const Bytes&, P) { return at(97); }},
      {"WindowKindNotWindow", Base::Form1, [](Bytes& b, P) { b[106] = 4; },
       "block 0 (`Form1`): kind 13 (window) expected, found 4", [](const Bytes&, P) { return at(106); }},
      {"ControlKindUnknown", Base::Form1, [](Bytes& b, P p) { b[p.block(kCommand1) + 16] = 2; },
       "block 1 (`Command1`): control kind 2 unknown", [](const Bytes&, P p) { return p.block(kCommand1) + 16; }},
      {"ControlOfWindowKind", Base::Form1, [](Bytes& b, P p) { b[p.block(3) + 14] = 13; },
       "block 3 (`Label1`): control kind 13 unknown", [](const Bytes&, P p) { return p.block(3) + 14; }},
      {"NameWithoutZeroByte", Base::Form1, [](Bytes& b, P p) { b[p.block(kCommand1) + 15] = 'x'; },
       "zero byte expected after the name, found 78", [](const Bytes&, P p) { return p.block(kCommand1) + 15; }},
      {"NameNotLettersAndDigits", Base::Form1, [](Bytes& b, P p) { b[p.block(kCommand1) + 10] = '_'; },
       "name holds the byte 5F", [](const Bytes&, P p) { return p.block(kCommand1) + 10; }},
      {"NameLengthPastTheBlock", Base::Form1,
       [](Bytes& b, P p) { b[p.block(kCommand1) + 6] = 0x01; }, "block 1: name runs past the end of the block",
       [](const Bytes&, P p) { return p.block(kCommand1) + 7; }},
      {"ControlNameRepeated", Base::Form1, [](Bytes& b, P p) { b[p.block(2) + 12] = '1'; },
       "block 3 (`Label1`): control name `Label1` already stands", [](const Bytes&, P p) { return p.block(3) + 7; }},
      {"MarkerAfterWindowNot01", Base::Form1, [](Bytes& b, P p) { b[p.blockEnd(0)] = 0x03; },
       "tree marker 01 expected after the window's block, found 03", [](const Bytes&, P p) { return p.blockEnd(0); }},
      {"MarkerBetweenControlsNot03", Base::Form1, [](Bytes& b, P p) { b[p.blockEnd(1)] = 0x01; },
       "tree marker 03 or 02 expected after block 1, found 01", [](const Bytes&, P p) { return p.blockEnd(1); }},
      {"MarkerAtTheEndNot02", Base::Form1, [](Bytes& b, P) { b[b.size() - 2] = 0x05; },
       "tree marker 03 or 02 expected after block 3, found 05", [](const Bytes& b, P) { return b.size() - 2; }},
      {"LastMarkerNot04", Base::Form1, [](Bytes& b, P) { b[b.size() - 1] = 0x03; },
       "tree marker 04 expected after 02, found 03", [](const Bytes& b, P) { return b.size() - 1; }},
      {"TrailingByteAfter04", Base::Form1, [](Bytes& b, P) { b.push_back(0x04); fixBodySize(b); },
       "1 byte follows the end marker 04", [](const Bytes& b, P) { return b.size() - 1; }},
      {"Missing04", Base::Form1, [](Bytes& b, P) { b.pop_back(); fixBodySize(b); },
       "tree marker after 02 runs past the end of the layout", [](const Bytes& b, P) { return b.size(); }},
      {"MoreControlsThanTheCount", Base::Form1, [](Bytes& b, P) { b[4] = 2; },
       "control block 3 exceeds the control count 2", [](const Bytes&, P p) { return p.block(3); }},
      {"FewerControlsThanTheCount", Base::Form1, [](Bytes& b, P) { b[4] = 4; },
       "the list of controls ends after 3 blocks but the control count is 4",
       [](const Bytes& b, P) { return b.size() - 2; }},
      {"NoControlsCounted", Base::Form1, [](Bytes& b, P) { b[4] = 0; },
       "control block 1 exceeds the control count 0", [](const Bytes&, P p) { return p.block(1); }},
      {"CodesNotAscending", Base::Form1,
       [](Bytes& b, P p) {
         // Puts the tab index entry (0x11) ahead of the rectangle entry (0x04).
         const auto begin = b.begin() + static_cast<std::ptrdiff_t>(p.block(kCommand1));
         std::rotate(begin + 43, begin + 52, begin + 55);
       },
       "block 1 (`Command1`): code 0x04 does not follow code 0x11 in ascending order",
       [](const Bytes&, P p) { return p.block(kCommand1) + 46; }},
      {"CodeRepeated", Base::Form1, [](Bytes& b, P p) { b[p.block(kCommand1) + 52] = 0x04; },
       "code 0x04 does not follow code 0x04", [](const Bytes&, P p) { return p.block(kCommand1) + 52; }},
      {"CodeUnknownForTheKind", Base::Form1, [](Bytes& b, P p) { b[p.block(kCommand1) + 43] = 0x05; },
       "block 1 (`Command1`): code 0x05 unknown for a button", [](const Bytes&, P p) { return p.block(kCommand1) + 43; }},
      {"WindowCodeOnAControl", Base::Form1, [](Bytes& b, P p) { b[p.block(kCommand1) + 17] = 0x24; },
       "code 0x24 unknown for a button", [](const Bytes&, P p) { return p.block(kCommand1) + 17; }},
      {"WindowWithoutClientRectangle", Base::Form1,
       [](Bytes& b, P p) {
         // The client rectangle is the window block's last entry: code and 16 bytes before the end byte.
         erase(b, p.blockEnd(0) - 18, 17);
         putU32(b, 93, static_cast<std::uint32_t>(p.walk.blockSize[0] - 17));
         fixBodySize(b);
       },
       "block 0 (`Form1`): the window's block carries no client rectangle",
       [](const Bytes&, P p) { return p.blockEnd(0) - 18; }},
      {"ClientRectangleOutOfRange", Base::Form1, [](Bytes& b, P p) { b[p.blockEnd(0) - 2] = 0x80; },
       "client rectangle value", [](const Bytes&, P p) { return p.blockEnd(0) - 5; }},
      {"TextWithoutItsZeroByte", Base::Form1, [](Bytes& b, P p) { b[p.block(kCommand1) + 42] = 'x'; },
       "text of code 0x01: zero byte expected, found 78", [](const Bytes&, P p) { return p.block(kCommand1) + 42; }},
      {"TextLengthPastTheBlock", Base::Form1, [](Bytes& b, P p) { b[p.block(kCommand1) + 19] = 0x01; },
       "text of code 0x01 runs past the end of the block", [](const Bytes&, P p) { return p.block(kCommand1) + 20; }},
      {"TextWithAControlCharacter", Base::Form1, [](Bytes& b, P p) { b[p.block(kCommand1) + 27] = '\n'; },
       "text of code 0x01 holds the control byte 0A", [](const Bytes&, P p) { return p.block(kCommand1) + 27; }},
      {"TextWithAnUndefinedCodePageByte", Base::Form1, [](Bytes& b, P p) { b[p.block(kCommand1) + 27] = 0x81; },
       "holds the control byte 81", [](const Bytes&, P p) { return p.block(kCommand1) + 27; }},
      {"PictureTagWrong", Base::Form5, [](Bytes& b, P p) { b[p.block(kPicture1) + kTag + 1] = 0x75; },
       "block 1 (`Picture1`): picture tag 6C 74 00 00 expected",
       [](const Bytes&, P p) { return p.block(kPicture1) + kTag; }},
      {"ImageSizeNotBlobSizeMinus8", Base::Form5,
       [](Bytes& b, P p) { b[p.block(kPicture1) + kImageSize] ^= 0x01; }, "is not the blob size",
       [](const Bytes&, P p) { return p.block(kPicture1) + kImageSize; }},
      {"BlobSizeSmallerThanItsWrapper", Base::Form5,
       [](Bytes& b, P p) { putU32(b, p.block(kPicture1) + kBlobSize, 7); }, "smaller than its 8-byte wrapper",
       [](const Bytes&, P p) { return p.block(kPicture1) + kBlobSize; }},
      {"BlobSizePastTheBlock", Base::Form5,
       [](Bytes& b, P p) { putU32(b, p.block(kPicture1) + kBlobSize, 0xFFFFFFF8); },
       "picture's blob size 4294967288 runs past the end of the block",
       [](const Bytes&, P p) { return p.block(kPicture1) + kBlobSize; }},
      {"ImageNeitherBitmapNorJpeg", Base::Form5, [](Bytes& b, P p) { b[p.block(kPicture1) + kImage] = 'X'; },
       "image is neither a bitmap (BM) nor a JPEG (FF D8) file",
       [](const Bytes&, P p) { return p.block(kPicture1) + kImage; }},
      {"BitmapFileSizeMismatch", Base::Form5, [](Bytes& b, P p) { b[p.block(kPicture1) + kImage + 2] ^= 0x01; },
       "bitmap's file-size field", [](const Bytes&, P p) { return p.block(kPicture1) + kImage + 2; }},
      {"JpegWithoutEndOfImage", Base::Form5,
       [](Bytes& b, P p) {
         b[p.block(kPicture1) + kImage] = 0xFF;
         b[p.block(kPicture1) + kImage + 1] = 0xD8;
       },
       "JPEG image does not end with the end-of-image marker FF D9",
       [](const Bytes&, P p) { return p.block(kPicture1) + kImage + storedU32(screens::form5Layout(), p.block(kPicture1) + kImageSize) - 2; }},
  };
  return cases;
}

class BrokenLayout : public ::testing::TestWithParam<std::size_t> {};

TEST_P(BrokenLayout, NamesTheBrokenRuleAndItsOffset) {
  const Corruption& corruption = corruptions()[GetParam()];
  const std::span<const std::uint8_t> intact = baseLayout(corruption.base);
  ASSERT_TRUE(readLayout(intact).ok());
  const Places places{walkLayout(intact)};
  Bytes broken = copyOf(intact);
  corruption.mutate(broken, places);
  const LayoutResult result = readLayout(broken);
  ASSERT_FALSE(result.ok());
  const LayoutError& error = result.error();
  EXPECT_NE(error.rule.find(corruption.rule), std::string::npos) << error.message();
  EXPECT_EQ(error.offset, corruption.offset(broken, places)) << error.message();
  EXPECT_EQ(error.message(), "stored layout: " + error.rule + " at offset " + std::to_string(error.offset));
}

INSTANTIATE_TEST_SUITE_P(OneRuleEach, BrokenLayout, ::testing::Range<std::size_t>(0, corruptions().size()),
                         [](const ::testing::TestParamInfo<std::size_t>& param) {
                           return std::string(corruptions()[param.param].name);
                         });

// Every prefix of a valid layout is a layout cut short. Each is refused as it
// stands (its body size no longer matches) and again with its body size made
// to match, which sends the reader on until the bytes run out. The offset
// stays inside the bytes given, and the sanitizer build checks every read.
TEST(LayoutReader, RefusesEveryTruncation) {
  for (const auto layout : {screens::form1Layout(), screens::form5Layout(), screens::form4Layout()}) {
    for (std::size_t length = 0; length < layout.size(); ++length) {
      // A copy of exactly this length, so that a read past it is one the sanitizer sees.
      Bytes prefix(layout.begin(), layout.begin() + static_cast<std::ptrdiff_t>(length));
      LayoutResult result = readLayout(prefix);
      ASSERT_FALSE(result.ok()) << "length " << length;
      EXPECT_LE(result.error().offset, length) << result.error().message();
      if (length < 93) continue;
      fixBodySize(prefix);
      result = readLayout(prefix);
      ASSERT_FALSE(result.ok()) << "length " << length << " with its body size";
      EXPECT_LE(result.error().offset, length) << result.error().message();
    }
  }
}

TEST(LayoutReader, RefusesEmptyInput) {
  const LayoutResult result = readLayout({});
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error().message(), "stored layout: header: magic runs past the end of the layout at offset 0");
}

// Values are stepped over by their type: FF bytes inside values (the window's
// code 0x23, image bytes) never end a block early.
TEST(LayoutReader, StepsOverFFBytesInsideValues) {
  Bytes layout = copyOf(screens::form5Layout());
  const Places places{walkLayout(screens::form5Layout())};
  const std::size_t image = places.block(kPicture1) + kImage;
  std::fill(layout.begin() + static_cast<std::ptrdiff_t>(image + 1078),
            layout.begin() + static_cast<std::ptrdiff_t>(image + 1178), 0xFF);
  const LayoutResult result = readLayout(layout);
  ASSERT_TRUE(result.ok()) << result.error().message();
  EXPECT_EQ(result.value().code23, (FourBytes{0xFF, 0xFF, 0xFF, 0xFF}));
  EXPECT_EQ(result.value().controls.size(), 3u);
}

// Inputs that once broke the reader, kept so they stay fixed. Each must be
// refused or read without crashing; the sanitizer build checks the reads.
TEST(LayoutReader, SurvivesKeptRegressionInputs) {
  const std::filesystem::path folder = QUASTRUM_LAYOUT_REGRESSION_DIR;
  ASSERT_TRUE(std::filesystem::is_directory(folder)) << folder;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    if (entry.path().extension() != ".bin") continue;
    std::ifstream stream(entry.path(), std::ios::binary);
    const Bytes input((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
    const LayoutResult result = readLayout(input);
    if (!result.ok()) {
      EXPECT_LE(result.error().offset, input.size()) << entry.path();
    }
  }
}

}  // namespace
}  // namespace quastrum::forms
