// Reads the committed pictures, the icon and the resource script and checks
// every figure that the windows and the Windows build rely on.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <map>
#include <ostream>
#include <set>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// A file that cannot be opened gives an empty vector and no error, so callers check a size before
// they index. Binary mode keeps a Windows stream from rewriting line ends, which would shift every
// later offset.
Bytes readAsset(const std::string& name) {
  std::ifstream in(std::string(QUASTRUM_ASSETS_DIR) + "/" + name, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The files' fields are read here byte by byte, not through the program's
// reader, so that each figure is checked against the file itself and not
// against the reader's view of it.
std::uint32_t le16(const Bytes& b, std::size_t at) {
  // Bytes 90 01 give 0x0190, that is 400. The checked access throws past the end, so a short file
  // ends the test instead of reading stray memory.
  return static_cast<std::uint32_t>(b.at(at) | (b.at(at + 1) << 8));
}

std::uint32_t le32(const Bytes& b, std::size_t at) {
  // Both halves are unsigned, so shifting the upper one by 16 cannot run into a sign bit.
  return le16(b, at) | (le16(b, at + 2) << 16);
}

// Keeps the bit pattern, so FF FF FF FF reads as -1. Bitmap widths and heights are signed, and a
// negative height would mean rows stored top first.
std::int32_t le32s(const Bytes& b, std::size_t at) {
  return static_cast<std::int32_t>(le32(b, at));
}

// JPEG segments store the high byte first, unlike bitmaps and icons: 01 16 is 278 here.
std::uint32_t be16(const Bytes& b, std::size_t at) {
  return static_cast<std::uint32_t>((b.at(at) << 8) | b.at(at + 1));
}

// One palette colour as stored: blue, green, red.
using Colour = std::array<std::uint8_t, 3>;

// An 8-bit bitmap taken apart: its header fields, its palette, its pixel
// indices top row first, and the filler bytes at the row ends.
struct Bitmap {
  Bytes file;
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::size_t rowLength = 0;
  // Holds either nothing or all 256 entries, depending on how far readBitmap got.
  std::vector<Colour> palette;
  std::vector<std::uint8_t> paletteReserved;
  // Either empty or exactly width times height indices without the filler; tests take a non-empty
  // vector as proof that the whole file was read.
  std::vector<std::uint8_t> pixels;
  std::vector<std::uint8_t> padding;

  // Row 0 is the top row. Only the combined index is range-checked, so the caller must keep the
  // column below the width itself.
  std::uint8_t at(int row, int column) const {
    return pixels.at(static_cast<std::size_t>(row) * static_cast<std::size_t>(width) +
                     static_cast<std::size_t>(column));
  }
  // The set is ordered, which lets callers take the lowest entry from begin() and the highest from
  // rbegin().
  std::set<std::uint8_t> usedEntries() const { return {pixels.begin(), pixels.end()}; }
};

// The file header, the information header and 256 four-byte palette entries come to 1078 bytes
// before the first pixel.
constexpr std::size_t kPixelOffset = 14 + 40 + 256 * 4;

// Fills the result in stages and returns early at the first one that does not hold: a short file
// leaves everything but the bytes empty, and missing rows leave the palette without pixels. Tests
// therefore assert the size of the part they need before they use it.
Bitmap readBitmap(const std::string& name) {
  Bitmap bmp;
  bmp.file = readAsset(name);
  const Bytes& f = bmp.file;
  if (f.size() < kPixelOffset) {
    ADD_FAILURE() << name << " is too short: " << f.size() << " bytes";
    return bmp;
  }
  bmp.width = le32s(f, 18);
  bmp.height = le32s(f, 22);
  // Must come before the casts to an unsigned type, where a negative size would turn into a huge
  // one.
  if (bmp.width <= 0 || bmp.height <= 0) return bmp;
  // Rounds the width up to a multiple of four, as bitmap rows require: 281 becomes 284, while 204
  // stays 204 and has no filler.
  bmp.rowLength = (static_cast<std::size_t>(bmp.width) + 3) / 4 * 4;
  for (std::size_t i = 0; i < 256; ++i) {
    // The palette starts at 54, after the 14-byte and 40-byte headers. The length check above
    // already covers all 256 entries, so plain indexing stays in range.
    const std::size_t at = 54 + 4 * i;
    bmp.palette.push_back({f[at], f[at + 1], f[at + 2]});
    bmp.paletteReserved.push_back(f[at + 3]);
  }
  const auto w = static_cast<std::size_t>(bmp.width);
  const auto h = static_cast<std::size_t>(bmp.height);
  // Without this the iterators below could run past the end of a truncated file.
  if (f.size() < kPixelOffset + bmp.rowLength * h) return bmp;
  // Rows are stored bottom row first.
  for (std::size_t row = 0; row < h; ++row) {
    // Counts back from the last stored row. In the closing picture, 52 rows of 52 bytes, the top
    // row starts at 1078 + 51 * 52 = 3730 and ends with the file at 3782.
    const std::size_t start = kPixelOffset + (h - 1 - row) * bmp.rowLength;
    bmp.pixels.insert(bmp.pixels.end(), f.begin() + static_cast<std::ptrdiff_t>(start),
                      f.begin() + static_cast<std::ptrdiff_t>(start + w));
    bmp.padding.insert(bmp.padding.end(), f.begin() + static_cast<std::ptrdiff_t>(start + w),
                       f.begin() + static_cast<std::ptrdiff_t>(start + bmp.rowLength));
  }
  return bmp;
}

// ---------------------------------------------------------------------------
// The bitmaps: the nine draw pictures and the closing picture.

struct BitmapCase {
  // Becomes part of the generated test name, so it may hold only letters, digits and underscores
  // and must differ in each row.
  const char* name;
  const char* file;
  std::int32_t width;
  std::int32_t height;
  std::size_t bytes;
  std::size_t rowLength;
  // The number of different palette indices that occur in the pixels, not the number of colours
  // the palette holds.
  std::size_t entriesUsed;
  // True where the palette must equal that of the first table row, entry for entry.
  bool sharedPalette;
};

// The order matters: the first nine rows must stay the draw pictures, because DrawPictures walks
// indices 0 to 8, and row 0 supplies the shared palette. The figures agree with each other, for
// example 1078 + 284 * 351 = 100762 for the first row.
const BitmapCase kBitmaps[] = {
    {"Form3Picture1", "form3_picture1.bmp", 281, 351, 100762, 284, 17, true},
    {"Form3Picture2", "form3_picture2.bmp", 259, 351, 92338, 260, 16, true},
    {"Form3Picture3", "form3_picture3.bmp", 259, 351, 92338, 260, 17, true},
    {"Form3Picture4", "form3_picture4.bmp", 270, 359, 98726, 272, 19, true},
    {"Form3Picture5", "form3_picture5.bmp", 253, 354, 91702, 256, 22, true},
    {"Form3Picture6", "form3_picture6.bmp", 204, 299, 62074, 204, 21, true},
    {"Form3Picture7", "form3_picture7.bmp", 223, 314, 71414, 224, 16, true},
    {"Form3Picture8", "form3_picture8.bmp", 204, 300, 62278, 204, 21, false},
    {"Form3Picture9", "form3_picture9.bmp", 196, 315, 62818, 196, 15, true},
    {"Form5Picture1", "form5_picture1.bmp", 49, 52, 3782, 52, 6, true},
};

// GoogleTest finds this by argument-dependent lookup and prints the file name for a parameter
// instead of a dump of its bytes.
void PrintTo(const BitmapCase& c, std::ostream* os) { *os << c.file; }

class BitmapFile : public testing::TestWithParam<BitmapCase> {};

TEST_P(BitmapFile, HeadersHoldTheStatedFigures) {
  const BitmapCase& c = GetParam();
  const Bitmap bmp = readBitmap(c.file);
  const Bytes& f = bmp.file;
  // Has to be fatal, since the header bytes are indexed directly below; every size in the table is
  // larger than the headers.
  ASSERT_EQ(f.size(), c.bytes);
  EXPECT_EQ(f[0], 'B');
  EXPECT_EQ(f[1], 'M');
  EXPECT_EQ(le32(f, 2), c.bytes);
  EXPECT_EQ(le16(f, 6), 0u);
  EXPECT_EQ(le16(f, 8), 0u);
  EXPECT_EQ(le32(f, 10), kPixelOffset);
  EXPECT_EQ(le32(f, 14), 40u);
  EXPECT_EQ(le32s(f, 18), c.width);
  EXPECT_EQ(le32s(f, 22), c.height);  // positive: bottom row first
  // From here on: one plane, eight bits a pixel, no compression, then the byte count of the rows
  // including their filler.
  EXPECT_EQ(le16(f, 26), 1u);
  EXPECT_EQ(le16(f, 28), 8u);
  EXPECT_EQ(le32(f, 30), 0u);
  EXPECT_EQ(le32(f, 34), c.rowLength * static_cast<std::size_t>(c.height));
  // The resolution is in pixels per metre; 3780 is about 96 dots per inch.
  EXPECT_EQ(le32s(f, 38), 3780);
  EXPECT_EQ(le32s(f, 42), 3780);
  // Zero colours used means that the palette has its full 256 entries for this depth; zero
  // important colours means that all of them matter.
  EXPECT_EQ(le32(f, 46), 0u);
  EXPECT_EQ(le32(f, 50), 0u);
  // Nothing follows the last row.
  EXPECT_EQ(kPixelOffset + c.rowLength * static_cast<std::size_t>(c.height), c.bytes);
  EXPECT_EQ(bmp.rowLength, c.rowLength);
}

TEST_P(BitmapFile, RowsAreFilledOutWithZeroBytes) {
  const Bitmap bmp = readBitmap(GetParam().file);
  // The check below also passes on an empty range. That is right for a width such as 204, which
  // needs no filler, but it must not hide a file that could not be read.
  ASSERT_FALSE(bmp.pixels.empty());
  EXPECT_TRUE(std::all_of(bmp.padding.begin(), bmp.padding.end(), [](std::uint8_t v) { return v == 0; }));
}

TEST_P(BitmapFile, PaletteEntriesEndWithAZeroByte) {
  const Bitmap bmp = readBitmap(GetParam().file);
  // Guards against the same empty pass: with no palette read, the next check would hold for
  // nothing.
  ASSERT_EQ(bmp.paletteReserved.size(), 256u);
  EXPECT_TRUE(std::all_of(bmp.paletteReserved.begin(), bmp.paletteReserved.end(),
                          [](std::uint8_t v) { return v == 0; }));
}

TEST_P(BitmapFile, PixelsUseTheStatedNumberOfEntriesEachOfItsOwnColour) {
  const BitmapCase& c = GetParam();
  const Bitmap bmp = readBitmap(c.file);
  ASSERT_FALSE(bmp.pixels.empty());
  const auto used = bmp.usedEntries();
  EXPECT_EQ(used.size(), c.entriesUsed);
  std::set<Colour> colours;
  // Indices collapse into colours here, so the set comes out smaller than the set of indices if
  // two used entries share a colour.
  for (std::uint8_t entry : used) colours.insert(bmp.palette[entry]);
  EXPECT_EQ(colours.size(), used.size()) << "two used entries hold one colour";
  if (c.sharedPalette) {
    // Entries from 28 on are black filler in the shared palette, so a valid index is at most 27.
    // The highest one is enough to check because the set is sorted.
    EXPECT_LT(*used.rbegin(), 28) << "pixels reach past the shared palette's colours";
  }
}

// The generator turns each row's name into the test's suffix, so that a failure names the picture
// and not a bare index.
INSTANTIATE_TEST_SUITE_P(Assets, BitmapFile, testing::ValuesIn(kBitmaps),
                         [](const testing::TestParamInfo<BitmapCase>& param) { return std::string(param.param.name); });

// ---------------------------------------------------------------------------
// Palettes and the pictures against each other.

TEST(SharedPalette, IsOneAndTheSameWhereverItIsUsed) {
  const Bitmap first = readBitmap(kBitmaps[0].file);
  ASSERT_EQ(first.palette.size(), 256u);
  for (const BitmapCase& c : kBitmaps) {
    if (!c.sharedPalette) continue;
    SCOPED_TRACE(c.name);
    // Compares all 256 entries in order, so the same index means the same colour in each of these
    // pictures. The first picture is also compared with itself, which is harmless.
    EXPECT_EQ(readBitmap(c.file).palette, first.palette);
  }
}

TEST(SharedPalette, HoldsTwentyEightColoursThenBlack) {
  const Bitmap bmp = readBitmap(kBitmaps[0].file);
  ASSERT_EQ(bmp.palette.size(), 256u);
  const std::set<Colour> first28(bmp.palette.begin(), bmp.palette.begin() + 28);
  // A set drops repeats, so a size of 28 proves that the leading entries all differ.
  EXPECT_EQ(first28.size(), 28u);
  for (std::size_t i = 28; i < 256; ++i) {
    EXPECT_EQ(bmp.palette[i], (Colour{0, 0, 0})) << "entry " << i;
  }
}

TEST(Picture8Palette, HoldsTwoHundredFiftyColoursSixOfThemTwice) {
  const Bitmap bmp = readBitmap("form3_picture8.bmp");
  ASSERT_EQ(bmp.palette.size(), 256u);
  std::map<Colour, int> count;
  for (const Colour& c : bmp.palette) ++count[c];
  // The three counts fit together: 244 colours held once and 6 held twice make 250 colours in 256
  // entries.
  EXPECT_EQ(count.size(), 250u);
  const auto twice = std::count_if(count.begin(), count.end(), [](const auto& kv) { return kv.second == 2; });
  const auto more = std::count_if(count.begin(), count.end(), [](const auto& kv) { return kv.second > 2; });
  EXPECT_EQ(twice, 6);
  EXPECT_EQ(more, 0);
  EXPECT_NE(bmp.palette, readBitmap("form3_picture1.bmp").palette);
}

TEST(Picture8Palette, UsedEntriesSpreadOverTheWholeRange) {
  const Bitmap bmp = readBitmap("form3_picture8.bmp");
  ASSERT_FALSE(bmp.pixels.empty());
  const auto used = bmp.usedEntries();
  ASSERT_FALSE(used.empty());
  // The used entries must reach into both the first sixteen and the last sixteen of the palette.
  EXPECT_LT(*used.begin(), 16);
  EXPECT_GT(*used.rbegin(), 239);
  // No quarter of the palette is left out.
  for (int quarter = 0; quarter < 4; ++quarter) {
    // Dividing by 64 gives the quarter: entries 0 to 63 fall in quarter 0, and 192 to 255 in
    // quarter 3.
    EXPECT_TRUE(std::any_of(used.begin(), used.end(),
                            [&](std::uint8_t e) { return e / 64 == quarter; }))
        << "quarter " << quarter;
  }
}

// The colour of every pixel, so that pictures compare by what they show.
std::vector<Colour> shownColours(const Bitmap& bmp) {
  std::vector<Colour> out;
  out.reserve(bmp.pixels.size());
  // Indices exist only after readBitmap has stored all 256 palette entries, so each one finds its
  // colour.
  for (std::uint8_t v : bmp.pixels) out.push_back(bmp.palette.at(v));
  return out;
}

TEST(DrawPictures, NoTwoAreEqual) {
  std::vector<Bitmap> nine;
  for (std::size_t i = 0; i < 9; ++i) nine.push_back(readBitmap(kBitmaps[i].file));
  for (std::size_t i = 0; i < 9; ++i) {
    for (std::size_t j = i + 1; j < 9; ++j) {
      // The size has to be compared too, because the colour list is flat: a 2 by 6 and a 3 by 4
      // picture could give the same list. It also spares building the lists for pairs that differ
      // in size.
      const bool sameSize = nine[i].width == nine[j].width && nine[i].height == nine[j].height;
      EXPECT_FALSE(sameSize && shownColours(nine[i]) == shownColours(nine[j]))
          << kBitmaps[i].name << " and " << kBitmaps[j].name << " are equal";
      // Two files that could not be read would both be empty, and so are reported here as equal.
      EXPECT_NE(nine[i].file, nine[j].file);
    }
  }
}

TEST(DrawPictures, SecondAndThirdShareSizeAndPaletteNotPixels) {
  const Bitmap second = readBitmap("form3_picture2.bmp");
  const Bitmap third = readBitmap("form3_picture3.bmp");
  EXPECT_EQ(second.width, third.width);
  EXPECT_EQ(second.height, third.height);
  EXPECT_EQ(second.file.size(), third.file.size());
  EXPECT_EQ(second.palette, third.palette);
  ASSERT_FALSE(second.pixels.empty());
  // With equal palettes, different indices are enough to tell the pictures apart. The assertion
  // before it matters, as an empty vector would differ from any real picture.
  EXPECT_NE(second.pixels, third.pixels);
}

// ---------------------------------------------------------------------------
// The closing picture: a smiling face in six fixed entries.

enum ClosingEntry : std::uint8_t { kBlack = 0, kGrey = 1, kOlive = 3, kWhite = 14, kLightGrey = 15, kYellow = 17 };

TEST(ClosingPicture, SixEntriesHoldTheirFixedColours) {
  const Bitmap bmp = readBitmap("form5_picture1.bmp");
  ASSERT_EQ(bmp.palette.size(), 256u);
  const std::set<std::uint8_t> expected{kBlack, kGrey, kOlive, kWhite, kLightGrey, kYellow};
  // Set equality works both ways: each of the six entries must occur, and no other may.
  EXPECT_EQ(bmp.usedEntries(), expected);
  // Palette colours are stored blue, green, red.
  const std::map<std::uint8_t, Colour> colours{
      {kBlack, {0, 0, 0}},          {kGrey, {128, 128, 128}},   {kOlive, {0, 128, 128}},
      {kWhite, {255, 255, 255}},    {kLightGrey, {192, 192, 192}}, {kYellow, {0, 255, 255}},
  };
  // The entry is widened to int for the message because a byte would be streamed as a character.
  for (const auto& [entry, colour] : colours) EXPECT_EQ(bmp.palette[entry], colour) << "entry " << int{entry};
}

TEST(ClosingPicture, WhiteLinesRunDownTheRightAndAlongTheBottomOnly) {
  const Bitmap bmp = readBitmap("form5_picture1.bmp");
  ASSERT_EQ(bmp.pixels.size(), 49u * 52u);
  for (int row = 0; row < 52; ++row) {
    for (int col = 0; col < 49; ++col) {
      const bool line = col == 48 || row == 51;
      // Compares two truth values, so it demands white on the last column and last row and forbids
      // it everywhere else.
      EXPECT_EQ(bmp.at(row, col) == kWhite, line) << "row " << row << ", column " << col;
    }
  }
}

TEST(ClosingPicture, FaceAndShadowLieInsideTheirSquareOnALightGreyGround) {
  const Bitmap bmp = readBitmap("form5_picture1.bmp");
  ASSERT_EQ(bmp.pixels.size(), 49u * 52u);
  // The bounds start inverted so that the first face pixel sets all four. If there were none, the
  // width below would come out as -1 - 49 + 1 = -49 and fail.
  int faceLeft = 49, faceRight = -1, faceTop = 52, faceBottom = -1;
  int greyRows = 0, greyCols = 0, greyCount = 0;
  // Stops short of the last row and column, which hold the white lines and would break the ground
  // check.
  for (int row = 0; row < 51; ++row) {
    for (int col = 0; col < 48; ++col) {
      const std::uint8_t v = bmp.at(row, col);
      // Counted from 1 at the top left, rows 6 to 37 and columns 7 to 38.
      const bool inSquare = row >= 5 && row <= 36 && col >= 6 && col <= 37;
      if (!inSquare) {
        EXPECT_EQ(v, kLightGrey) << "row " << row << ", column " << col;
        continue;
      }
      // Yellow and olive alone give the bounds; black is left out, as the next test shows it to
      // touch only yellow or black.
      if (v == kYellow || v == kOlive) {
        faceLeft = std::min(faceLeft, col);
        faceRight = std::max(faceRight, col);
        faceTop = std::min(faceTop, row);
        faceBottom = std::max(faceBottom, row);
      }
      // Sums the positions of the shadow's pixels, from which the comparisons below get their
      // average.
      if (v == kGrey) {
        greyRows += row;
        greyCols += col;
        ++greyCount;
      }
    }
  }
  EXPECT_EQ(faceRight - faceLeft + 1, 30) << "the face is 30 pixels across";
  ASSERT_GT(greyCount, 0);
  // The shadow falls to the lower right of the face's centre.
  EXPECT_GT(greyCols * 2, (faceLeft + faceRight) * greyCount);
  // Compares the shadow's average position with the middle of the face without dividing, both
  // sides being multiplied by twice the count. With a face from 6 to 35 and 10 grey pixels, the
  // sum doubled must exceed 41 * 10 = 410, an average above 20.5.
  EXPECT_GT(greyRows * 2, (faceTop + faceBottom) * greyCount);
}

TEST(ClosingPicture, OutlineKeepsTheFaceOffTheGroundAndTheFeaturesOnTheFace) {
  const Bitmap bmp = readBitmap("form5_picture1.bmp");
  ASSERT_EQ(bmp.pixels.size(), 49u * 52u);
  int black = 0;
  // Leaves out the outermost rows and columns so that all four neighbours of a visited pixel
  // exist.
  for (int row = 1; row < 51; ++row) {
    for (int col = 1; col < 48; ++col) {
      const std::uint8_t v = bmp.at(row, col);
      if (v != kYellow && v != kBlack) continue;
      black += v == kBlack;
      for (const auto [dr, dc] : {std::array{-1, 0}, std::array{1, 0}, std::array{0, -1}, std::array{0, 1}}) {
        const std::uint8_t n = bmp.at(row + dr, col + dc);
        if (v == kYellow) {
          // Yellow may border only on itself, olive or black, so olive closes the face off from
          // the light grey ground and the grey shadow.
          EXPECT_TRUE(n == kYellow || n == kOlive || n == kBlack) << "yellow at row " << row << ", column " << col;
        } else {
          // Black may not even touch olive, which keeps the features wholly within the yellow.
          EXPECT_TRUE(n == kYellow || n == kBlack) << "black at row " << row << ", column " << col;
        }
      }
    }
  }
  // Without a single black pixel the rule for black above would hold for nothing.
  EXPECT_GT(black, 0);
}

// ---------------------------------------------------------------------------
// The result picture: a progressive JPEG in one exact form.

struct Segment {
  // The byte after 0xFF, which tells the kind of segment.
  std::uint8_t marker = 0;
  // Excludes the marker and the two length bytes; empty for the start and end markers, which have
  // no length.
  Bytes payload;
  Bytes entropyData;  // the coded data that follows a scan header
};

// Splits the file into its segments; a fault in the framing is reported and
// ends the list.
std::vector<Segment> readSegments(const Bytes& f) {
  std::vector<Segment> out;
  // The size is tested first so that the two indexed reads are valid.
  if (f.size() < 4 || f[0] != 0xFF || f[1] != 0xD8) {
    ADD_FAILURE() << "no start-of-image marker";
    return out;
  }
  out.push_back({0xD8, {}, {}});
  std::size_t i = 2;
  while (i + 1 < f.size()) {
    if (f[i] != 0xFF) {
      ADD_FAILURE() << "marker expected at offset " << i;
      return out;
    }
    const std::uint8_t marker = f[i + 1];
    // Has to be handled before the length is read, as the end marker has none; the two bytes after
    // it would lie past the end of the file.
    if (marker == 0xD9) {
      out.push_back({marker, {}, {}});
      if (i + 2 != f.size()) ADD_FAILURE() << "bytes follow the end-of-image marker";
      return out;
    }
    // Too few bytes remain for a length field, so the loop ends and the missing end marker is
    // reported.
    if (i + 4 > f.size()) break;
    const std::size_t length = be16(f, i + 2);
    // The length counts its own two bytes but not the marker, so anything below 2 is impossible. A
    // 65-byte table payload is stored with length 67.
    if (length < 2 || i + 2 + length > f.size()) {
      ADD_FAILURE() << "segment at offset " << i << " runs past the end";
      return out;
    }
    Segment seg{marker, Bytes(f.begin() + static_cast<std::ptrdiff_t>(i + 4),
                              f.begin() + static_cast<std::ptrdiff_t>(i + 2 + length)), {}};
    i += 2 + length;
    // Coded data carries no length of its own, so its end has to be searched for. An FF in the
    // data is followed by a stuffed 00, and any other byte after FF means a marker.
    if (marker == 0xDA) {
      // Coded data ends at the first marker that is not a stuffed zero.
      std::size_t j = i;
      while (j + 1 < f.size() && !(f[j] == 0xFF && f[j + 1] != 0x00)) ++j;
      seg.entropyData.assign(f.begin() + static_cast<std::ptrdiff_t>(i), f.begin() + static_cast<std::ptrdiff_t>(j));
      // Leaves the position on the marker found, which the next turn reads as a segment. If none
      // was found, only one byte is left, the loop ends and the missing end marker is reported.
      i = j;
    }
    out.push_back(std::move(seg));
  }
  ADD_FAILURE() << "no end-of-image marker";
  return out;
}

std::vector<Segment> resultSegments() { return readSegments(readAsset("form4_picture1.jpg")); }

// The pointers refer into the list passed in, so callers keep that list in a local variable for as
// long as they use the result. File order is preserved.
std::vector<const Segment*> withMarker(const std::vector<Segment>& segs, std::uint8_t marker) {
  std::vector<const Segment*> out;
  for (const Segment& s : segs) {
    if (s.marker == marker) out.push_back(&s);
  }
  return out;
}

TEST(ResultPicture, HasItsExactSizeAndEndsWithTheEndMarker) {
  const Bytes f = readAsset("form4_picture1.jpg");
  ASSERT_EQ(f.size(), 17665u);
  EXPECT_EQ(f[0], 0xFF);
  EXPECT_EQ(f[1], 0xD8);
  EXPECT_EQ(f[f.size() - 2], 0xFF);
  EXPECT_EQ(f[f.size() - 1], 0xD9);
}

TEST(ResultPicture, SegmentsComeInTheirOrderAndNoOthers) {
  // SOI, APP0, two DQT, SOF2, two DHT, the first scan, then a DHT ahead of
  // each further scan except the DC refinement, and EOI.
  const std::vector<std::uint8_t> expected{0xD8, 0xE0, 0xDB, 0xDB, 0xC2, 0xC4, 0xC4, 0xDA, 0xC4, 0xDA, 0xC4, 0xDA,
                                           0xC4, 0xDA, 0xC4, 0xDA, 0xC4, 0xDA, 0xDA, 0xC4, 0xDA, 0xC4, 0xDA, 0xC4,
                                           0xDA, 0xD9};
  std::vector<std::uint8_t> markers;
  for (const Segment& s : resultSegments()) markers.push_back(s.marker);
  // Comparing the whole sequence also catches additional segments, such as comments or further
  // application data.
  EXPECT_EQ(markers, expected);
}

TEST(ResultPicture, JfifHeaderStatesVersionOneOhOneAndNinetySevenDotsPerInch) {
  const auto segs = resultSegments();
  const auto app0 = withMarker(segs, 0xE0);
  ASSERT_EQ(app0.size(), 1u);
  // The identifier with its closing zero, version 1.01, unit 1 for dots per inch, 97 in both
  // directions as two-byte values, and a thumbnail of 0 by 0.
  const Bytes expected{'J', 'F', 'I', 'F', 0, 1, 1, 1, 0, 97, 0, 97, 0, 0};
  EXPECT_EQ(app0[0]->payload, expected);
}

// The example tables of the JPEG standard's annex, in natural order.
constexpr std::array<int, 64> kLuminance{
    16, 11, 10, 16, 24,  40,  51,  61,  12, 12, 14, 19, 26,  58,  60,  55,  14, 13, 16, 24,  40,  57,
    69, 56, 14, 17, 22,  29,  51,  87,  80, 62, 18, 22, 37,  56,  68,  109, 103, 77, 24, 35, 55, 64,
    81, 104, 113, 92, 49, 64, 78,  87,  103, 121, 120, 101, 72, 92, 95, 98, 112, 100, 103, 99};
constexpr std::array<int, 64> kChrominance{
    17, 18, 24, 47, 99, 99, 99, 99, 18, 21, 26, 66, 99, 99, 99, 99, 24, 26, 56, 99, 99, 99,
    99, 99, 47, 66, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99,
    99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99};
// Natural position of each coefficient in the order a DQT segment lists them.
constexpr std::array<int, 64> kZigzag{0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,
                                      12, 19, 26, 33, 40, 48, 41, 34, 27, 20, 13, 6,  7,  14, 21, 28,
                                      35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23, 30, 37, 44, 51,
                                      58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};

TEST(ResultPicture, QuantisationTablesAreTheExampleTablesAtQualitySeventy) {
  const auto segs = resultSegments();
  const auto dqt = withMarker(segs, 0xDB);
  ASSERT_EQ(dqt.size(), 2u);
  const std::array<const std::array<int, 64>*, 2> bases{&kLuminance, &kChrominance};
  for (std::size_t t = 0; t < 2; ++t) {
    SCOPED_TRACE("table " + std::to_string(t));
    const Bytes& p = dqt[t]->payload;
    ASSERT_EQ(p.size(), 65u) << "one 8-bit table per segment";
    EXPECT_EQ(p[0], t) << "8-bit precision, table number";
    for (std::size_t i = 0; i < 64; ++i) {
      // Quality 70 scales the example tables by 200 - 2 * 70 = 60 percent, rounded to nearest: 16
      // gives (960 + 50) / 100 = 10, and 99 gives 59. The lower bound of 1 keeps a divisor from
      // becoming zero. The zigzag lookup is needed because the segment is not in natural order.
      const int expected = std::max(1, ((*bases[t])[static_cast<std::size_t>(kZigzag[i])] * 60 + 50) / 100);
      EXPECT_EQ(p[1 + i], expected) << "coefficient " << i;
    }
  }
}

TEST(ResultPicture, FrameIsProgressiveWithHalvedChroma) {
  const auto segs = resultSegments();
  const auto sof = withMarker(segs, 0xC2);
  ASSERT_EQ(sof.size(), 1u);
  // After depth, height and width come three components, each with its number, sampling factors
  // and quantisation table. 0x22 against 0x11 gives chrominance half the resolution in both
  // directions, and both chrominance components share table 1.
  const Bytes expected{8, 0x01, 0x90, 0x01, 0x16, 3, 1, 0x22, 0, 2, 0x11, 1, 3, 0x11, 1};
  EXPECT_EQ(sof[0]->payload, expected) << "8-bit, 400 high, 278 wide, 2x2 / 1x1 / 1x1";
  // Neither a baseline nor an extended sequential frame header may be present beside the
  // progressive one.
  EXPECT_TRUE(withMarker(segs, 0xC0).empty());
  EXPECT_TRUE(withMarker(segs, 0xC1).empty());
}

struct ScanCase {
  std::vector<int> components;
  // The first and last coefficient of the band, then the previous and the current low bit
  // position. An ah of 0 marks the first pass over a band; otherwise the scan refines by one bit,
  // as from 2 to 1.
  int ss, se, ah, al;
};

TEST(ResultPicture, TenScansFollowTheProgressionInOrder) {
  const std::vector<ScanCase> expected{
      {{1, 2, 3}, 0, 0, 0, 1}, {{1}, 1, 5, 0, 2},  {{3}, 1, 63, 0, 1}, {{2}, 1, 63, 0, 1}, {{1}, 6, 63, 0, 2},
      {{1}, 1, 63, 2, 1},      {{1, 2, 3}, 0, 0, 1, 0}, {{3}, 1, 63, 1, 0}, {{2}, 1, 63, 1, 0}, {{1}, 1, 63, 1, 0},
  };
  const auto segs = resultSegments();
  const auto scans = withMarker(segs, 0xDA);
  ASSERT_EQ(scans.size(), expected.size());
  for (std::size_t i = 0; i < scans.size(); ++i) {
    SCOPED_TRACE("scan " + std::to_string(i + 1));
    const Bytes& p = scans[i]->payload;
    ASSERT_FALSE(p.empty());
    const std::size_t n = p[0];
    // One count byte, two bytes for each component and three closing bytes: 10 for three
    // components, 6 for one. It must be fatal, because the indexing below relies on it.
    ASSERT_EQ(p.size(), 1 + 2 * n + 3);
    std::vector<int> components;
    for (std::size_t k = 0; k < n; ++k) {
      const int id = p[1 + 2 * k];
      const int tables = p[2 + 2 * k];
      components.push_back(id);
      // Luminance codes with tables 0, chrominance with tables 1; a scan
      // uses only the DC or only the AC half of the selector, and the DC
      // refinement sends its bits uncoded.
      const int slot = id == 1 ? 0 : 1;
      if (expected[i].ss == 0 && expected[i].ah == 0) {
        EXPECT_EQ(tables >> 4, slot) << "DC table of component " << id;
      } else if (expected[i].ss != 0) {
        EXPECT_EQ(tables & 0x0F, slot) << "AC table of component " << id;
      }
    }
    EXPECT_EQ(components, expected[i].components);
    EXPECT_EQ(p[1 + 2 * n], expected[i].ss);
    EXPECT_EQ(p[2 + 2 * n], expected[i].se);
    // One byte holds both positions, the previous one in its upper half: 0x21 means ah 2 and al 1.
    EXPECT_EQ(p[3 + 2 * n] >> 4, expected[i].ah);
    EXPECT_EQ(p[3 + 2 * n] & 0x0F, expected[i].al);
    EXPECT_FALSE(scans[i]->entropyData.empty());
  }
}

TEST(ResultPicture, EachHuffmanSegmentHoldsOneTableForTheScanAfterIt) {
  const auto segs = resultSegments();
  ASSERT_FALSE(segs.empty());
  // What each DHT segment must hold, in file order: class (0 DC, 1 AC) and slot.
  const std::vector<std::array<int, 2>> expected{{0, 0}, {0, 1}, {1, 0}, {1, 1}, {1, 1},
                                                 {1, 0}, {1, 0}, {1, 1}, {1, 1}, {1, 0}};
  std::vector<std::array<int, 2>> found;
  std::vector<std::size_t> codeCounts;
  for (const Segment& s : segs) {
    if (s.marker != 0xC4) continue;
    // One byte for class and slot and sixteen code counts must be present before they are read.
    ASSERT_GE(s.payload.size(), 17u);
    std::size_t codes = 0;
    for (std::size_t k = 1; k <= 16; ++k) codes += s.payload[k];
    // Each code has one symbol byte after the 17 fixed bytes, so 8 codes make a payload of 25. A
    // second table in the same segment would leave bytes over.
    EXPECT_EQ(s.payload.size(), 17 + codes) << "exactly one table in the segment";
    found.push_back({s.payload[0] >> 4, s.payload[0] & 0x0F});
    codeCounts.push_back(codes);
  }
  EXPECT_EQ(found, expected);
  ASSERT_GE(codeCounts.size(), 2u);
  EXPECT_EQ(codeCounts[0], 8u) << "luminance DC codes";
  EXPECT_EQ(codeCounts[1], 4u) << "chrominance DC codes";
}

TEST(ResultPicture, HasNoRestartIntervalNoRestartMarkersAndNoFillBytes) {
  const auto segs = resultSegments();
  // No segment may define a restart interval.
  EXPECT_TRUE(withMarker(segs, 0xDD).empty());
  for (const Segment* scan : withMarker(segs, 0xDA)) {
    const Bytes& d = scan->entropyData;
    for (std::size_t i = 0; i + 1 < d.size(); ++i) {
      if (d[i] == 0xFF) {
        EXPECT_EQ(d[i + 1], 0x00) << "a marker or fill byte inside coded data at " << i;
      }
    }
  }
  const Bytes f = readAsset("form4_picture1.jpg");
  ASSERT_GE(f.size(), 3u);
  // Runs over the whole file, so it also covers headers, tables and the places between segments.
  for (std::size_t i = 0; i + 1 < f.size(); ++i) {
    EXPECT_FALSE(f[i] == 0xFF && f[i + 1] == 0xFF) << "fill byte at " << i;
  }
}

// ---------------------------------------------------------------------------
// The program icon.

struct Icon {
  Bytes file;
  std::size_t image = 0;  // offset of the image's information header
};

Icon readIcon() {
  Icon icon{readAsset("quastrum.ico"), 0};
  // A 6-byte directory header and one 16-byte entry make 22 bytes, and the entry's last four, at
  // 18, hold the image's offset. A shorter file leaves the offset at 0, and callers check sizes
  // themselves.
  if (icon.file.size() >= 22) icon.image = le32(icon.file, 18);
  return icon;
}

TEST(ProgramIcon, HoldsOneImageOf32By32In256Colours) {
  const Icon icon = readIcon();
  const Bytes& f = icon.file;
  ASSERT_GE(f.size(), 22u);
  EXPECT_EQ(le16(f, 0), 0u);
  EXPECT_EQ(le16(f, 2), 1u) << "icon, not cursor";
  EXPECT_EQ(le16(f, 4), 1u) << "one image";
  EXPECT_EQ(f[6], 32);
  EXPECT_EQ(f[7], 32);
  EXPECT_EQ(f[8], 0) << "colour count 0 stands for 256 colours";
  EXPECT_EQ(f[9], 0);
  EXPECT_EQ(le16(f, 10), 1u);
  EXPECT_EQ(le16(f, 12), 8u);
  EXPECT_EQ(icon.image, 22u);
  EXPECT_EQ(le32(f, 14) + icon.image, f.size()) << "the image runs to the end of the file";
  const std::size_t h = icon.image;
  ASSERT_GE(f.size(), h + 40);
  EXPECT_EQ(le32(f, h), 40u);
  EXPECT_EQ(le32s(f, h + 4), 32);
  // An icon's header states double the height, 32 colour rows plus 32 mask rows, although the
  // directory entry says 32.
  EXPECT_EQ(le32s(f, h + 8), 64) << "colour rows and mask rows";
  EXPECT_EQ(le16(f, h + 12), 1u);
  EXPECT_EQ(le16(f, h + 14), 8u);
  EXPECT_EQ(le32(f, h + 16), 0u);
  // 22 + 40 + 1024 + 1024 + 128 = 2238 bytes. A mask row takes 32 bits, exactly four bytes, and so
  // needs no filler.
  EXPECT_EQ(f.size(), h + 40 + 256 * 4 + 32 * 32 + 32 * 4) << "palette, colour pixels, AND mask";
}

// Colour and transparency of the icon's pixels, top row first.
struct IconPixels {
  // Both vectors run in step, index row * 32 + column, and hold either 1024 entries or none.
  std::vector<Colour> colour;
  std::vector<bool> transparent;
};

IconPixels readIconPixels() {
  const Icon icon = readIcon();
  IconPixels px;
  const Bytes& f = icon.file;
  const std::size_t palette = icon.image + 40;
  const std::size_t xorAt = palette + 256 * 4;
  const std::size_t andAt = xorAt + 32 * 32;
  // The mask comes last, so this one check covers the palette and the colour pixels as well. A
  // short file gives empty vectors, which the tests assert against.
  if (f.size() < andAt + 32 * 4) return px;
  for (std::size_t row = 0; row < 32; ++row) {
    const std::size_t stored = 31 - row;  // bottom row first
    for (std::size_t col = 0; col < 32; ++col) {
      const std::size_t entry = f[xorAt + stored * 32 + col];
      const std::size_t p = palette + entry * 4;
      px.colour.push_back({f[p], f[p + 1], f[p + 2]});
      // The leftmost pixel is the highest bit: column 10 is in byte 1 at bit 7 - 2 = 5. A set bit
      // means transparent.
      px.transparent.push_back((f[andAt + stored * 4 + col / 8] >> (7 - col % 8)) & 1);
    }
  }
  return px;
}

TEST(ProgramIcon, IsAPureRedHeartOnATransparentGround) {
  const IconPixels px = readIconPixels();
  ASSERT_EQ(px.colour.size(), 32u * 32u);
  int opaque = 0;
  for (std::size_t i = 0; i < px.colour.size(); ++i) {
    if (px.transparent[i]) {
      // A black colour pixel under a set mask bit leaves the screen as it is.
      EXPECT_EQ(px.colour[i], (Colour{0, 0, 0})) << "pixel " << i;
    } else {
      // Pure red, as colours are stored blue, green, red.
      EXPECT_EQ(px.colour[i], (Colour{0, 0, 255})) << "pixel " << i;
      ++opaque;
    }
  }
  // The heart must cover at least 342 of the 1024 pixels.
  EXPECT_GT(opaque, 32 * 32 / 3);
  const auto clear = [&](std::size_t row, std::size_t col) { return px.transparent[row * 32 + col]; };
  for (const auto [row, col] : {std::array<std::size_t, 2>{0, 0}, {0, 31}, {31, 0}, {31, 31}}) {
    EXPECT_TRUE(clear(row, col)) << "corner " << row << ", " << col;
  }
  EXPECT_FALSE(clear(16, 16)) << "the heart's middle";
}

TEST(ProgramIcon, HeartIsMirrorSymmetricWithTwoLobesAndOnePoint) {
  const IconPixels px = readIconPixels();
  ASSERT_EQ(px.transparent.size(), 32u * 32u);
  const auto clear = [&](std::size_t row, std::size_t col) { return px.transparent[row * 32 + col]; };
  for (std::size_t row = 0; row < 32; ++row) {
    for (std::size_t col = 0; col < 16; ++col) {
      // Column 0 is paired with 31 and column 15 with 16, so half the columns cover the whole row.
      EXPECT_EQ(clear(row, col), clear(row, 31 - col)) << "row " << row << ", column " << col;
    }
  }
  // The topmost opaque row has two lobes apart, and the lowest one a single
  // point in the middle.
  std::size_t top = 32, bottom = 0;
  for (std::size_t row = 0; row < 32; ++row) {
    for (std::size_t col = 0; col < 32; ++col) {
      if (!clear(row, col)) {
        top = std::min(top, row);
        bottom = std::max(bottom, row);
      }
    }
  }
  // Also fails when no pixel is opaque, since top is then still 32, and so keeps the row lookups
  // below in range.
  ASSERT_LT(top, bottom);
  EXPECT_TRUE(clear(top, 15) && clear(top, 16)) << "the notch between the lobes";
  // One opaque pixel of the middle two is enough here; the symmetry checked above demands the
  // other.
  EXPECT_FALSE(clear(bottom, 15) && clear(bottom, 16)) << "the point";
  for (std::size_t col = 0; col < 32; ++col) {
    if (col < 13 || col > 18) {
      EXPECT_TRUE(clear(bottom, col)) << "the point is narrow, column " << col;
    }
  }
}

// ---------------------------------------------------------------------------
// The resource script's version strings.

TEST(ResourceScript, VersionStringsAreTheSixInTheirOrder) {
  const Bytes f = readAsset("quastrum.rc");
  const std::string text(f.begin(), f.end());
  const std::vector<std::string> expected{
      "VALUE \"CompanyName\", \"Vantorell\"",       "VALUE \"ProductName\", \"Quastrum\"",
      "VALUE \"FileVersion\", \"1.00\"",            "VALUE \"ProductVersion\", \"1.00\"",
      "VALUE \"InternalName\", \"Quastrum\"",       "VALUE \"OriginalFilename\", \"Quastrum.exe\"",
  };
  std::vector<std::string> found;
  std::size_t at = 0;
  while ((at = text.find("VALUE \"", at)) != std::string::npos) {
    // On a last line without a line break this is npos: the substring then runs to the end of the
    // text, and the next search finds nothing and ends the loop.
    const std::size_t end = text.find('\n', at);
    std::string line = text.substr(at, end - at);
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
    // Searching backwards from position 0 is a test for a prefix. The translation entry is no
    // string and is checked separately below.
    if (line.rfind("VALUE \"Translation\"", 0) != 0) found.push_back(line);
    at = end;
  }
  EXPECT_EQ(found, expected);
  // The block name joins language 0409 and code page 04B0 in hexadecimal; 0x04B0 is 1200, so it
  // must agree with the translation entry below.
  EXPECT_NE(text.find("BLOCK \"040904B0\""), std::string::npos);
  EXPECT_NE(text.find("VALUE \"Translation\", 0x409, 1200"), std::string::npos);
}

}  // namespace
