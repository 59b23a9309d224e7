// Broken stored layouts: each breaks one rule of the encoding and must give
// an error that names the rule and the byte offset where it was found. The
// broken layouts are single mutations of the embedded Form1 (no pictures)
// and Form5 (one bitmap), placed by block name and code with a walk over the
// intact layout, or small layouts of their own. Beside them: what a block
// that leaves a property out reads as, the view of a bitmap, and the kept
// inputs that once broke the reader.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include "forms/layout_reader.h"
#include "layout_walk.h"
#include "screens/stored_layouts.h"
#include "tests/support/layout_builder.h"

namespace quastrum::forms {
namespace {

using Bytes = std::vector<std::uint8_t>;
using testing::EntryPlace;
using testing::LayoutWalk;
using testing::storedU16;
using testing::storedU32;
using testing::walkLayout;

Bytes copyOf(std::span<const std::uint8_t> layout) { return Bytes(layout.begin(), layout.end()); }

// Low byte first, as the layout stores its numbers: 2 becomes 02 00. The caller must make sure
// that both bytes lie inside the vector, since operator[] does not check.
void putU16(Bytes& bytes, std::size_t offset, std::uint16_t value) {
  bytes[offset] = static_cast<std::uint8_t>(value);
  bytes[offset + 1] = static_cast<std::uint8_t>(value >> 8);
}

// Low byte first: 0xFFFFFFF0 is written as F0 FF FF FF. It overwrites four bytes in place, so no
// offset from the walk moves.
void putU32(Bytes& bytes, std::size_t offset, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[offset + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> (8 * i));
}

// After inserting or removing bytes, the body size must follow, so that only
// the rule under test is broken.
void fixBodySize(Bytes& bytes) { putU32(bytes, 89, static_cast<std::uint32_t>(bytes.size() - 89)); }

// Moves everything after the cut forward and leaves the size fields as they were. A caller that
// cuts inside a block must lower that block's size and then the body size.
void erase(Bytes& bytes, std::size_t offset, std::size_t count) {
  bytes.erase(bytes.begin() + static_cast<std::ptrdiff_t>(offset),
              bytes.begin() + static_cast<std::ptrdiff_t>(offset + count));
}

// Where a picture entry's parts stand: the blob size is its value's first
// field, then the tag, the image size and the image.
std::size_t blobSizeAt(const EntryPlace& picture) { return picture.value; }
// The tag follows the 4-byte blob size. The blob size counts the tag, the image size and the
// image, but not itself, hence the image size plus 8.
std::size_t tagAt(const EntryPlace& picture) { return picture.value + 4; }
std::size_t imageSizeAt(const EntryPlace& picture) { return picture.value + 8; }
std::size_t imageAt(const EntryPlace& picture) { return picture.value + 12; }

// Fields of a bitmap file, counted from its first byte.
constexpr std::size_t kPixelsOffsetField = 10;
// Offsets from here on lie in the info header, which begins after the 14-byte file header: the
// width, 4 bytes into the info header, is at 18 in the file.
constexpr std::size_t kInfoHeaderSizeField = 14;
constexpr std::size_t kWidthField = 18;
constexpr std::size_t kHeightField = 22;
constexpr std::size_t kPlanesField = 26;
constexpr std::size_t kBitCountField = 28;
constexpr std::size_t kCompressionField = 30;
constexpr std::size_t kColoursUsedField = 46;

// Form1 serves the rules that need no picture, Form5 those about the picture's wrapper and the
// bitmap.
enum class Base { Form1, Form5 };

// The answer the reader must give. The offset is compared exactly and counts from the layout's
// first byte, not from the block or the image.
struct Expected {
  std::string rule;  // a part of the message that names the broken rule
  std::size_t offset;
};

// One row of the table. The name becomes part of a test name, so it may hold only letters, digits
// and underscores.
struct Corruption {
  const char* name;
  Base base;
  // Breaks one rule in a copy of the intact layout, and says what the reader must answer.
  std::function<Expected(Bytes& layout, const LayoutWalk& walk)> breakRule;
};

std::span<const std::uint8_t> baseLayout(Base base) {
  return base == Base::Form1 ? screens::form1Layout() : screens::form5Layout();
}

const std::vector<Corruption>& corruptions() {
  using W = const LayoutWalk&;
  // Each function gets a fresh copy to damage and a walk over the intact layout. Offsets taken
  // from the walk are therefore those before the damage; where bytes move, the function works out
  // the new place itself. A row must keep every rule that the reader checks earlier, or a
  // different error comes back.
  static const std::vector<Corruption> cases = {
      // ---- the header
      {"BadMagic", Base::Form1, [](Bytes& b, W) -> Expected {
         b[1] = 0xCD;
         // Though byte 1 was changed, the offset is 0: the magic is reported as a whole, from its
         // first byte.
         return {"magic FF CC 31 00 expected", 0};
       }},
      {"NonZeroReservedByte", Base::Form1, [](Bytes& b, W) -> Expected {
         b[70] = 0x01;
         return {"reserved byte 01 is not zero", 70};
       }},
      {"BodySizeOneTooLarge", Base::Form1, [](Bytes& b, W) -> Expected {
         putU32(b, 89, storedU32(b, 89) + 1);
         return {"does not match the layout's length", 89};
       }},
      {"BodySizeOneTooSmall", Base::Form1, [](Bytes& b, W) -> Expected {
         putU32(b, 89, storedU32(b, 89) - 1);
         return {"does not match the layout's length", 89};
       }},
      {"BodySizeHuge", Base::Form1, [](Bytes& b, W) -> Expected {
         putU32(b, 89, 0xFFFFFFFF);
         return {"does not match the layout's length", 89};
       }},

      // ---- block sizes and end bytes
      {"BlockSizeOneTooSmall", Base::Form1, [](Bytes& b, W w) -> Expected {
         const auto& block = w.block("Command1");
         // The block now ends after the tab index, a full entry, so the reader reaches the block's
         // end without having met an end byte. The offset is that of the FF just outside.
         putU32(b, block.start, block.size - 1);
         return {"block 1 (`Command1`): end byte FF missing", block.endByte};
       }},
      {"BlockSizeEndsInsideAValue", Base::Form1, [](Bytes& b, W w) -> Expected {
         // The block's last byte becomes the tab index's code.
         const auto& block = w.block("Command1");
         const EntryPlace& tabIndex = block.entry(0x11);
         // Command1's tab index entry starts 52 bytes into the block, so the size becomes 53 and
         // the code 0x11 stands where FF belongs.
         putU32(b, block.start, static_cast<std::uint32_t>(tabIndex.at - block.start + 1));
         return {"block 1 (`Command1`): end byte FF expected, found 11", tabIndex.at};
       }},
      {"BlockSizeOneTooLarge", Base::Form1, [](Bytes& b, W w) -> Expected {
         const auto& block = w.block("Command1");
         // Here the FF is met one byte before the end that the size gives, and that too is
         // refused. The marker after the block would otherwise count as part of it.
         putU32(b, block.start, block.size + 1);
         return {"block 1 (`Command1`): end byte FF reached before the end that the block size " +
                     std::to_string(block.size + 1) + " gives",
                 block.endByte};
       }},
      {"BlockSizeBelowTheSmallestBlock", Base::Form1, [](Bytes& b, W w) -> Expected {
         // The parts that a block can't do without take 10 bytes: 4 of size, 1 of index, 2 of name
         // length, the name's zero byte, the kind and the end byte. The message gives no name
         // because the size is checked before the name is read.
         putU32(b, w.block("Label2").start, 9);
         return {"block 2: block size 9 is smaller", w.block("Label2").start};
       }},
      {"BlockSizePastTheEnd", Base::Form1, [](Bytes& b, W w) -> Expected {
         // Close to the top of 32 bits on purpose: added to the block's start in 32-bit arithmetic
         // it would wrap round to 16 bytes before that start and look as if it were inside the
         // layout.
         putU32(b, w.block("Label1").start, 0xFFFFFFF0);
         return {"block 3: block size 4294967280 runs past the end", w.block("Label1").start};
       }},
      {"WindowBlockSizePastTheEnd", Base::Form5, [](Bytes& b, W w) -> Expected {
         // The whole layout's length is too much for a block that starts 93 bytes in.
         putU32(b, w.block("Form5").start, static_cast<std::uint32_t>(b.size()));
         return {"block 0: block size", w.block("Form5").start};
       }},
      {"EndByteMissing", Base::Form1, [](Bytes& b, W w) -> Expected {
         b[w.block("Command1").endByte] = 0x00;
         return {"block 1 (`Command1`): end byte FF expected, found 00", w.block("Command1").endByte};
       }},

      // ---- index, name and kind
      {"ControlIndexOutOfOrder", Base::Form1, [](Bytes& b, W w) -> Expected {
         // Label2 is the second control block. Its index must match its place, so a 3 is refused
         // even though the layout does have a third control.
         b[w.block("Label2").indexAt] = 3;
         return {"block 2: index 2 expected, found 3", w.block("Label2").indexAt};
       }},
      {"WindowIndexNotZero", Base::Form1, [](Bytes& b, W w) -> Expected {
         b[w.block("Form1").indexAt] = 1;
         return {"block 0: index 0 expected, found 1", w.block("Form1").indexAt};
       }},
      {"WindowKindNotWindow", Base::Form1, [](Bytes& b, W w) -> Expected {
         // 4 is a valid kind, the one that Command1's block carries, but block 0 must be a window.
         b[w.block("Form1").kindAt] = 4;
         return {"block 0 (`Form1`): kind 13 (window) expected, found 4", w.block("Form1").kindAt};
       }},
      {"ControlKindUnknown", Base::Form1, [](Bytes& b, W w) -> Expected {
         b[w.block("Command1").kindAt] = 2;
         return {"block 1 (`Command1`): control kind 2 unknown", w.block("Command1").kindAt};
       }},
      {"ControlOfWindowKind", Base::Form1, [](Bytes& b, W w) -> Expected {
         // The reverse case: 13 is known, but only for block 0.
         b[w.block("Label1").kindAt] = 13;
         return {"block 3 (`Label1`): control kind 13 unknown", w.block("Label1").kindAt};
       }},
      {"NameWithoutZeroByte", Base::Form1, [](Bytes& b, W w) -> Expected {
         // The zero byte stands just before the kind, outside the name's counted length.
         const std::size_t zero = w.block("Command1").kindAt - 1;
         b[zero] = 'x';
         return {"zero byte expected after the name, found 78", zero};
       }},
      {"NameNotLettersAndDigits", Base::Form1, [](Bytes& b, W w) -> Expected {
         const std::size_t letter = w.block("Command1").nameAt + 3;
         b[letter] = '_';
         return {"name holds the byte 5F", letter};
       }},
      {"NameLengthPastTheBlock", Base::Form1, [](Bytes& b, W w) -> Expected {
         // Sets the high byte of the length, so 8 becomes 0x0108, 264, far more than the 56-byte
         // block holds. The offset is where the name begins, and the message can't give the name,
         // which was never read.
         b[w.block("Command1").nameLengthAt + 1] = 0x01;
         return {"block 1: name runs past the end of the block", w.block("Command1").nameAt};
       }},
      {"ControlNameRepeated", Base::Form1, [](Bytes& b, W w) -> Expected {
         // Label2 becomes a second Label1, ahead of the first.
         const auto& label2 = w.block("Label2");
         // Changes the last letter only, so lengths and offsets stay as they were. The fault is
         // reported at the later of the two blocks, the real Label1, since the first one met is
         // still unique.
         b[label2.nameAt + label2.name.size() - 1] = '1';
         return {"block 3 (`Label1`): control name `Label1` already stands", w.block("Label1").nameAt};
       }},

      // ---- tree markers and the control count
      {"MarkerAfterWindowNot01", Base::Form1, [](Bytes& b, W w) -> Expected {
         // The marker is the single byte between two blocks, directly after the end byte.
         const std::size_t marker = w.block("Form1").endByte + 1;
         b[marker] = 0x03;
         return {"tree marker 01 expected after the window's block, found 03", marker};
       }},
      {"MarkerBetweenControlsNot03", Base::Form1, [](Bytes& b, W w) -> Expected {
         const std::size_t marker = w.block("Command1").endByte + 1;
         b[marker] = 0x01;
         return {"tree marker 03 or 02 expected after block 1, found 01", marker};
       }},
      {"MarkerAtTheEndNot02", Base::Form1, [](Bytes& b, W) -> Expected {
         // The layout ends FF 02 04, so the 02 that closes the list of controls is the last byte
         // but one.
         b[b.size() - 2] = 0x05;
         return {"tree marker 03 or 02 expected after block 3, found 05", b.size() - 2};
       }},
      {"LastMarkerNot04", Base::Form1, [](Bytes& b, W) -> Expected {
         b[b.size() - 1] = 0x03;
         return {"tree marker 04 expected after 02, found 03", b.size() - 1};
       }},
      {"TrailingByteAfter04", Base::Form1, [](Bytes& b, W) -> Expected {
         b.push_back(0x04);
         // Without this the body size would no longer match and its error would hide the one about
         // the extra byte. The offset below is worked out after the push and so points at the
         // added byte.
         fixBodySize(b);
         return {"1 byte follows the end marker 04", b.size() - 1};
       }},
      {"Missing04", Base::Form1, [](Bytes& b, W) -> Expected {
         b.pop_back();
         fixBodySize(b);
         // The offset equals the length, one past the last byte: it is where the missing marker
         // would have been read.
         return {"tree marker after 02 runs past the end of the layout", b.size()};
       }},
      {"MoreControlsThanTheCount", Base::Form1, [](Bytes& b, W w) -> Expected {
         // Byte 4 holds the control count. With 2 the reader stops at the start of the third
         // block, before its contents are looked at.
         b[4] = 2;
         return {"control block 3 exceeds the control count 2", w.block("Label1").start};
       }},
      {"FewerControlsThanTheCount", Base::Form1, [](Bytes& b, W) -> Expected {
         b[4] = 4;
         // Reported at the 02 that ends the list, because only there is it known that no fourth
         // block follows.
         return {"the list of controls ends after 3 blocks but the control count is 4", b.size() - 2};
       }},
      {"NoControlsCounted", Base::Form1, [](Bytes& b, W w) -> Expected {
         b[4] = 0;
         return {"control block 1 exceeds the control count 0", w.block("Command1").start};
       }},

      // ---- property entries
      {"CodesNotAscending", Base::Form1, [](Bytes& b, W w) -> Expected {
         // The tab index entry (0x11) moves ahead of the rectangle entry (0x04).
         const EntryPlace& rect = w.entry("Command1", 0x04);
         const EntryPlace& tabIndex = w.entry("Command1", 0x11);
         const auto begin = b.begin();
         // Swaps the two entries: the 3 bytes of the tab index come first and the 9 of the
         // rectangle after them. Both stay whole, so only the order is wrong, and the code 0x04
         // now stands 3 bytes later than before, which is the offset given.
         std::rotate(begin + static_cast<std::ptrdiff_t>(rect.at), begin + static_cast<std::ptrdiff_t>(tabIndex.at),
                     begin + static_cast<std::ptrdiff_t>(tabIndex.end));
         return {"block 1 (`Command1`): code 0x04 does not follow code 0x11 in ascending order",
                 rect.at + (tabIndex.end - tabIndex.at)};
       }},
      {"CodeRepeated", Base::Form1, [](Bytes& b, W w) -> Expected {
         const std::size_t code = w.entry("Command1", 0x11).at;
         // Codes must rise strictly, so an equal code is refused as well. The check comes before
         // the value is read; otherwise the two bytes of the tab index would be taken for a
         // rectangle.
         b[code] = 0x04;
         return {"code 0x04 does not follow code 0x04", code};
       }},
      {"CodeUnknownForTheKind", Base::Form1, [](Bytes& b, W w) -> Expected {
         const std::size_t code = w.entry("Command1", 0x04).at;
         // 0x05 is the rectangle's code for a label, a frame and a picture box, but a button has
         // it at 0x04. A code has meaning only together with the kind of its block.
         b[code] = 0x05;
         return {"block 1 (`Command1`): code 0x05 unknown for a button", code};
       }},
      {"WindowCodeOnAControl", Base::Form1, [](Bytes& b, W w) -> Expected {
         const std::size_t code = w.entry("Command1", 0x01).at;
         // Command1's first entry is the one changed, so no earlier code can break the ascending
         // order and hide this error.
         b[code] = 0x24;
         return {"code 0x24 unknown for a button", code};
       }},
      {"WindowWithoutClientRectangle", Base::Form1, [](Bytes& b, W w) -> Expected {
         const auto& window = w.block("Form1");
         const EntryPlace& client = window.entry(0x35);
         const std::size_t entrySize = client.end - client.at;
         // Three changes belong together here: the entry goes, the block's size drops by the same
         // count, and the body size follows. If one size were left stale, the reader would refuse
         // the layout for that instead.
         erase(b, client.at, entrySize);
         putU32(b, window.start, static_cast<std::uint32_t>(window.size - entrySize));
         fixBodySize(b);
         // The end byte now stands where the entry began.
         return {"block 0 (`Form1`): the window's block carries no client rectangle (code 0x35)", client.at};
       }},
      {"ClientRectangleOutOfRange", Base::Form1, [](Bytes& b, W w) -> Expected {
         const EntryPlace& client = w.entry("Form1", 0x35);
         // The window's rectangle is stored in 4-byte values. Setting the top bit of the height
         // makes it negative when read as signed, and the offset is the first byte of that value,
         // 4 before the entry's end.
         b[client.end - 1] = 0x80;  // the height's top byte
         return {"client rectangle value", client.end - 4};
       }},

      // ---- texts
      {"TextWithoutItsZeroByte", Base::Form1, [](Bytes& b, W w) -> Expected {
         const std::size_t zero = w.entry("Command1", 0x01).end - 1;
         b[zero] = 'x';
         return {"text of code 0x01: zero byte expected, found 78", zero};
       }},
      {"TextLengthPastTheBlock", Base::Form1, [](Bytes& b, W w) -> Expected {
         const EntryPlace& caption = w.entry("Command1", 0x01);
         // The high byte of the length: 22 becomes 0x0116, 278. The offset points at the text's
         // first byte, after the two length bytes.
         b[caption.value + 1] = 0x01;
         return {"text of code 0x01 runs past the end of the block", caption.value + 2};
       }},
      {"TextWithAControlCharacter", Base::Form1, [](Bytes& b, W w) -> Expected {
         // Past the 2 length bytes and the 7 letters of "Cliquez", on the blank that follows them.
         const std::size_t character = w.entry("Command1", 0x01).value + 2 + 7;
         b[character] = '\n';
         return {"text of code 0x01 holds the control byte 0A", character};
       }},
      {"TextWithAnUndefinedCodePageByte", Base::Form1, [](Bytes& b, W w) -> Expected {
         const std::size_t character = w.entry("Command1", 0x01).value + 2 + 7;
         // 0x81 has no character in code page 1252; the reader reports it in the same words as a
         // control byte.
         b[character] = 0x81;
         return {"holds the control byte 81", character};
       }},

      // ---- the picture's wrapper and its file's first bytes
      {"PictureTagWrong", Base::Form5, [](Bytes& b, W w) -> Expected {
         const EntryPlace& picture = w.entry("Picture1", 0x03);
         // The second byte of the tag is changed, but the tag is compared as a whole and reported
         // from its start.
         b[tagAt(picture) + 1] = 0x75;
         return {"block 1 (`Picture1`): picture tag 6C 74 00 00 expected", tagAt(picture)};
       }},
      {"ImageSizeNotBlobSizeMinus8", Base::Form5, [](Bytes& b, W w) -> Expected {
         const EntryPlace& picture = w.entry("Picture1", 0x03);
         // Flips the lowest bit: 3782 becomes 3783 while the blob size still says 3790, so the two
         // no longer differ by 8.
         b[imageSizeAt(picture)] ^= 0x01;
         return {"is not the blob size", imageSizeAt(picture)};
       }},
      {"BlobSizeSmallerThanItsWrapper", Base::Form5, [](Bytes& b, W w) -> Expected {
         const EntryPlace& picture = w.entry("Picture1", 0x03);
         // One less than the tag and the image size take. Subtracting 8 from it without a check
         // would wrap to a huge unsigned image size.
         putU32(b, blobSizeAt(picture), 7);
         return {"smaller than its 8-byte wrapper", blobSizeAt(picture)};
       }},
      {"BlobSizePastTheBlock", Base::Form5, [](Bytes& b, W w) -> Expected {
         const EntryPlace& picture = w.entry("Picture1", 0x03);
         // Adding the 8 bytes of tag and image size to this number would give 0 in 32 bits, so a
         // careless range check would let it through.
         putU32(b, blobSizeAt(picture), 0xFFFFFFF8);
         return {"picture's blob size 4294967288 runs past the end of the block", blobSizeAt(picture)};
       }},
      {"ImageNeitherBitmapNorJpeg", Base::Form5, [](Bytes& b, W w) -> Expected {
         const std::size_t image = imageAt(w.entry("Picture1", 0x03));
         b[image] = 'X';
         return {"image is neither a bitmap (BM) nor a JPEG (FF D8) file", image};
       }},
      {"BitmapFileSizeMismatch", Base::Form5, [](Bytes& b, W w) -> Expected {
         const std::size_t image = imageAt(w.entry("Picture1", 0x03));
         // The first two bytes still say BM, so the image is taken for a bitmap and then fails
         // against its own length field.
         b[image + 2] ^= 0x01;
         return {"bitmap's file-size field", image + 2};
       }},
      {"JpegWithoutEndOfImage", Base::Form5, [](Bytes& b, W w) -> Expected {
         const EntryPlace& picture = w.entry("Picture1", 0x03);
         // Only the first two bytes are altered, which is enough for the reader to take the file
         // for a JPEG. What must then fail is its end, still the bitmap's last two bytes.
         b[imageAt(picture)] = 0xFF;
         b[imageAt(picture) + 1] = 0xD8;
         return {"JPEG image does not end with the end-of-image marker FF D9", picture.end - 2};
       }},

      // ---- the bitmap's headers, palette and rows
      {"BitmapInfoHeaderShorterThan40", Base::Form5, [](Bytes& b, W w) -> Expected {
         const std::size_t field = imageAt(w.entry("Picture1", 0x03)) + kInfoHeaderSizeField;
         putU32(b, field, 39);
         return {"block 1 (`Picture1`): bitmap's info header size 39 is less than 40", field};
       }},
      {"BitmapInfoHeaderPastItsFile", Base::Form5, [](Bytes& b, W w) -> Expected {
         const std::size_t field = imageAt(w.entry("Picture1", 0x03)) + kInfoHeaderSizeField;
         // 65536 meets the minimum of 40 but is larger than the whole 3782-byte file, so it gets
         // past the first header check and fails at the second.
         putU32(b, field, 0x10000);
         return {"bitmap's info header of 65536 bytes runs past its file", field};
       }},
      {"BitmapWidthNotPositive", Base::Form5, [](Bytes& b, W w) -> Expected {
         const std::size_t field = imageAt(w.entry("Picture1", 0x03)) + kWidthField;
         // The width is a signed number, so four FF bytes read as -1.
         putU32(b, field, 0xFFFFFFFF);
         return {"bitmap's width -1 is not positive", field};
       }},
      {"BitmapHeightZero", Base::Form5, [](Bytes& b, W w) -> Expected {
         const std::size_t field = imageAt(w.entry("Picture1", 0x03)) + kHeightField;
         // Negative heights are accepted and mean rows stored from the top down; zero is the one
         // height refused as such.
         putU32(b, field, 0);
         return {"bitmap's height is 0", field};
       }},
      {"BitmapPlanesNotOne", Base::Form5, [](Bytes& b, W w) -> Expected {
         const std::size_t field = imageAt(w.entry("Picture1", 0x03)) + kPlanesField;
         putU16(b, field, 2);
         return {"bitmap's plane count 2 is not 1", field};
       }},
      {"BitmapOf16BitsPerPixel", Base::Form5, [](Bytes& b, W w) -> Expected {
         const std::size_t field = imageAt(w.entry("Picture1", 0x03)) + kBitCountField;
         putU16(b, field, 16);
         return {"bitmap's 16 bits per pixel are not 1, 4, 8, 24 or 32", field};
       }},
      {"BitmapCompressed", Base::Form5, [](Bytes& b, W w) -> Expected {
         const std::size_t field = imageAt(w.entry("Picture1", 0x03)) + kCompressionField;
         putU32(b, field, 1);
         return {"bitmap's compression 1 is not 0 (uncompressed)", field};
       }},
      {"BitmapOfMoreThan256Colours", Base::Form5, [](Bytes& b, W w) -> Expected {
         const std::size_t field = imageAt(w.entry("Picture1", 0x03)) + kColoursUsedField;
         putU32(b, field, 257);
         return {"bitmap's colour count 257 is more than 256", field};
       }},
      {"BitmapPalettePastItsFile", Base::Form5, [](Bytes& b, W w) -> Expected {
         // The info header grows until the palette after it no longer fits.
         const EntryPlace& picture = w.entry("Picture1", 0x03);
         const std::size_t image = imageAt(picture);
         // With 3782 bytes the header size comes to 3668: the header still fits and ends at 3682,
         // but only 100 bytes remain for a palette of 256 colours at 4 bytes each, 1024. The error
         // stands at the palette's start, not at a header field.
         const std::uint32_t headerSize = static_cast<std::uint32_t>(picture.end - image) - 14 - 100;
         putU32(b, image + kInfoHeaderSizeField, headerSize);
         return {"bitmap's palette of 256 colours runs past its file", image + 14 + headerSize};
       }},
      {"BitmapPixelsInsideItsPalette", Base::Form5, [](Bytes& b, W w) -> Expected {
         const std::size_t field = imageAt(w.entry("Picture1", 0x03)) + kPixelsOffsetField;
         // 54 is 14 + 40, where the palette starts. Its 256 colours end at 1078, and the pixels
         // may not begin before that.
         putU32(b, field, 54);
         return {"bitmap's pixel data at 54 starts before its headers and palette end", field};
       }},
      {"BitmapRowsPastItsFile", Base::Form5, [](Bytes& b, W w) -> Expected {
         const std::size_t image = imageAt(w.entry("Picture1", 0x03));
         // One row more than the file holds. The error is placed at the pixel offset field, where
         // the rows' position is given, and not at the height that was changed.
         const std::uint32_t height = storedU32(b, image + kHeightField) + 1;
         putU32(b, image + kHeightField, height);
         return {"bitmap's " + std::to_string(height) + " rows of", image + kPixelsOffsetField};
       }},
  };
  return cases;
}

class BrokenLayout : public ::testing::TestWithParam<std::size_t> {};

TEST_P(BrokenLayout, NamesTheBrokenRuleAndItsOffset) {
  const Corruption& corruption = corruptions()[GetParam()];
  const std::span<const std::uint8_t> intact = baseLayout(corruption.base);
  // If the intact layout were refused, the refusal below would say nothing about the rule under
  // test.
  ASSERT_TRUE(readLayout(intact).ok());
  Bytes broken = copyOf(intact);
  // The walk runs over the intact bytes, so the offsets it gives don't depend on the damage being
  // done.
  const Expected expected = corruption.breakRule(broken, walkLayout(intact));
  const LayoutResult result = readLayout(broken);
  ASSERT_FALSE(result.ok());
  const LayoutError& error = result.error();
  EXPECT_NE(error.rule.find(expected.rule), std::string::npos) << error.message();
  EXPECT_EQ(error.offset, expected.offset) << error.message();
  // Pins the exact form of the message, which must be built from the same rule and offset that
  // were checked above.
  EXPECT_EQ(error.message(), "stored layout: " + error.rule + " at offset " + std::to_string(error.offset));
}

// The range follows the table's size, so a new row is tested without a change here.
INSTANTIATE_TEST_SUITE_P(OneRuleEach, BrokenLayout, ::testing::Range<std::size_t>(0, corruptions().size()),
                         [](const auto& test) { return std::string(corruptions()[test.param].name); });

// Every property that a kind must carry, left out in turn from an otherwise
// complete window: the reader refuses the block at its end byte.
TEST(LayoutReader, RefusesABlockWithoutAPropertyItsKindMustCarry) {
  using namespace quastrum::testing;
  const Bytes image = buildBitmap({}).file;
  // Builds a control with every property its kind must carry. A picture box is the fallback for a
  // kind that is not one of the three named.
  const auto complete = [&](std::string_view kind) {
    if (kind == "button") return button("Control1").caption("OK").rect(0, 0, 600, 300).tabIndex(0);
    if (kind == "label") return label("Control1").caption("x").rect(0, 0, 600, 300).tabIndex(0);
    if (kind == "frame") return frame("Control1").rect(0, 0, 600, 300).tabIndex(0);
    return pictureBox("Control1").picture(image).rect(0, 0, 600, 300).tabIndex(0);
  };
  // The same property has different codes by kind: position and size are 0x04 for a button and
  // 0x05 for the others, the tab index 0x11 and 0x12. The caption is not listed, since a block may
  // leave it out.
  const struct {
    const char* kind;
    std::uint8_t code;
    const char* rule;
  } cases[] = {
      {"button", 0x04, "the button's block carries no position and size (code 0x04)"},
      {"button", 0x11, "the button's block carries no tab index (code 0x11)"},
      {"label", 0x05, "the label's block carries no position and size (code 0x05)"},
      {"label", 0x12, "the label's block carries no tab index (code 0x12)"},
      {"frame", 0x05, "the frame's block carries no position and size (code 0x05)"},
      {"frame", 0x12, "the frame's block carries no tab index (code 0x12)"},
      {"picture box", 0x03, "the picture box's block carries no picture (code 0x03)"},
      {"picture box", 0x05, "the picture box's block carries no position and size (code 0x05)"},
      {"picture box", 0x12, "the picture box's block carries no tab index (code 0x12)"},
  };
  const BlockSource form = window().client(0, 0, 3000, 1500);
  for (const auto& test : cases) {
    SCOPED_TRACE(test.rule);
    // The complete control must be accepted first, so that the one dropped property is what causes
    // the refusal.
    ASSERT_TRUE(readLayout(buildLayout(form, {complete(test.kind)}).bytes).ok());
    const BuiltLayout layout = buildLayout(form, {complete(test.kind).without(test.code)});
    const LayoutResult result = readLayout(layout.bytes);
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().rule, std::string("block 1 (`Control1`): ") + test.rule);
    // Whether a property is missing is known only once all entries have been passed, so the error
    // points at the end byte.
    EXPECT_EQ(result.error().offset, layout.endByte("Control1"));
  }
}

// A window and one control of each kind with nothing that may be left out.
TEST(LayoutReader, LeavesWhatABlockDoesNotCarryAtItsDefault) {
  using namespace quastrum::testing;
  const BuiltLayout layout = buildLayout(
      window().client(0, 0, 3000, 1500),
      {button("Command1").rect(0, 0, 600, 300).tabIndex(0), label("Label1").rect(0, 300, 600, 300).tabIndex(1),
       frame("Frame1").rect(0, 600, 600, 300).tabIndex(2),
       pictureBox("Picture1").picture(buildBitmap({}).file).rect(0, 900, 600, 300).tabIndex(3), timer("Timer1")});
  const LayoutResult result = readLayout(layout.bytes);
  ASSERT_TRUE(result.ok()) << result.error().message();
  const WindowDescription& window = result.value();
  EXPECT_FALSE(window.caption.has_value());
  EXPECT_FALSE(window.linkTopic.has_value());
  EXPECT_FALSE(window.code19.has_value());
  EXPECT_FALSE(window.code23.has_value());
  // No code 0x28 or 0x32 is stored here, and the absence means that the window has a control box.
  EXPECT_TRUE(window.hasControlBox());
  for (const ControlDescription& control : window.controls) {
    SCOPED_TRACE(control.name);
    EXPECT_FALSE(control.caption.has_value());
    EXPECT_TRUE(control.visible);
    EXPECT_FALSE(control.code1A.has_value());
    EXPECT_FALSE(control.interval.has_value());
    EXPECT_FALSE(control.code07.has_value());
    EXPECT_FALSE(control.code08.has_value());
  }
}

// The view of a bitmap points into the layout itself: the palette after the
// info header, as many colours as the header says, and the rows where the
// file header says, as long as their depth and width make them.
TEST(LayoutReader, ViewsABitmapsPaletteAndRowsInPlace) {
  using namespace quastrum::testing;
  // A row is its pixels' bits rounded up to a multiple of 4 bytes: 33 pixels of 1 bit need 5 bytes
  // and take 8, 5 pixels of 24 bits need 15 and take 16. With no colour count in the header, 1, 4
  // and 8 bits give 2, 16 and 256 colours, and 24 and 32 bits give none; a count that is set is
  // used as it stands.
  const struct {
    BitmapSource source;
    std::size_t colours;
    std::size_t rowLength;
  } cases[] = {
      {{.bitsPerPixel = 1, .width = 33, .height = 2}, 2, 8},
      {{.bitsPerPixel = 4, .width = 9, .height = 3}, 16, 8},
      {{.bitsPerPixel = 8, .width = 5, .height = -4}, 256, 8},
      {{.bitsPerPixel = 8, .width = 4, .height = 2, .coloursUsed = 7}, 7, 4},
      {{.bitsPerPixel = 24, .width = 5, .height = 3}, 0, 16},
      {{.bitsPerPixel = 24, .width = 5, .height = 3, .coloursUsed = 3}, 3, 16},
      {{.bitsPerPixel = 32, .width = 3, .height = -1}, 0, 12},
  };
  for (const auto& test : cases) {
    const BitmapSource& source = test.source;
    SCOPED_TRACE(std::to_string(source.bitsPerPixel) + " bits, " + std::to_string(source.width) + " by " +
                 std::to_string(source.height));
    // Kept in a variable because the picture read below points into its bytes.
    const BuiltLayout layout = buildLayout(
        window().client(0, 0, 3000, 1500),
        {pictureBox("Picture1").picture(buildBitmap(source).file).rect(0, 0, 600, 300).tabIndex(0)});
    const LayoutResult result = readLayout(layout.bytes);
    ASSERT_TRUE(result.ok()) << result.error().message();
    const Picture& picture = *result.value().controls[0].picture;
    ASSERT_EQ(picture.format, ImageFormat::Bitmap);
    ASSERT_TRUE(picture.bitmap.has_value());
    const BitmapView& view = *picture.bitmap;
    const std::uint8_t* image = layout.bytes.data() + layout.image("Picture1");
    EXPECT_EQ(picture.bytes.data(), image);
    EXPECT_EQ(view.width, source.width);
    // The view's height is a count without sign; the direction that the sign gave moves to
    // bottomUp.
    EXPECT_EQ(view.height, std::abs(source.height));
    EXPECT_EQ(view.bottomUp, source.height > 0);
    EXPECT_EQ(view.bitsPerPixel, source.bitsPerPixel);
    // The palette follows the 14-byte file header and the 40-byte info header.
    EXPECT_EQ(view.palette.data(), image + 14 + 40);
    // A palette entry takes 4 bytes, so 7 colours make 28 and a bitmap without a palette gives an
    // empty view.
    EXPECT_EQ(view.palette.size(), 4 * test.colours);
    EXPECT_EQ(view.rowLength, test.rowLength);
    EXPECT_EQ(view.rows.data(), image + storedU32(picture.bytes, kPixelsOffsetField));
    EXPECT_EQ(view.rows.size(), test.rowLength * static_cast<std::size_t>(std::abs(source.height)));
  }
}

TEST(LayoutReader, JpegHasNoBitmapView) {
  const LayoutResult result = readLayout(screens::form4Layout());
  ASSERT_TRUE(result.ok()) << result.error().message();
  const Picture& picture = *result.value().findControl("Picture1")->picture;
  EXPECT_EQ(picture.format, ImageFormat::Jpeg);
  EXPECT_FALSE(picture.bitmap.has_value());
}

// Every prefix of a valid layout is a layout cut short. Each is refused as it
// stands (its body size no longer matches) and again with its body size made
// to match, which sends the reader on until the bytes run out. The offset
// stays inside the bytes given, and the sanitizer build checks every read.
TEST(LayoutReader, RefusesEveryTruncation) {
  // One layout without pictures, one with a bitmap and one with a JPEG, so that the cuts also fall
  // inside both kinds of image.
  for (const auto layout : {screens::form1Layout(), screens::form5Layout(), screens::form4Layout()}) {
    for (std::size_t length = 0; length < layout.size(); ++length) {
      // A copy of exactly this length, so that a read past it is one the sanitizer sees.
      Bytes prefix(layout.begin(), layout.begin() + static_cast<std::ptrdiff_t>(length));
      LayoutResult result = readLayout(prefix);
      ASSERT_FALSE(result.ok()) << "length " << length;
      // Equal to the length is allowed: a read that starts just past the last byte is reported
      // there.
      EXPECT_LE(result.error().offset, length) << result.error().message();
      // The body size takes bytes 89 to 92, so a shorter prefix has no complete field for
      // fixBodySize to write to.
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
  // The whole text is compared: even with nothing to read the reader must name the header's magic
  // and give offset 0.
  EXPECT_EQ(result.error().message(), "stored layout: header: magic runs past the end of the layout at offset 0");
}

// Values are stepped over by their type: FF bytes inside values (the window's
// code 0x23, image bytes) never end a block early.
TEST(LayoutReader, StepsOverFFBytesInsideValues) {
  Bytes layout = copyOf(screens::form5Layout());
  const std::size_t image = imageAt(walkLayout(screens::form5Layout()).entry("Picture1", 0x03));
  // A hundred FF bytes in the middle of the bitmap's rows.
  const std::size_t rows = image + storedU32(layout, image + kPixelsOffsetField);
  // The fill begins 100 bytes into the rows, so the wrapper, headers and palette stay valid and
  // the layout must still be accepted.
  std::fill(layout.begin() + static_cast<std::ptrdiff_t>(rows + 100),
            layout.begin() + static_cast<std::ptrdiff_t>(rows + 200), 0xFF);
  const LayoutResult result = readLayout(layout);
  ASSERT_TRUE(result.ok()) << result.error().message();
  EXPECT_EQ(result.value().code23, (FourBytes{0xFF, 0xFF, 0xFF, 0xFF}));
  // A block that ended at one of the FF bytes inside it would leave the rest of the controls
  // unread or refused.
  EXPECT_EQ(result.value().controls.size(), 3u);
}

// A kept input's note beside it, `NAME.txt`: the lines "rule: <a part of
// the message>" and "offset: <n>" say how the reader must refuse it.
Expected keptNote(const std::filesystem::path& input) {
  std::ifstream note(std::filesystem::path(input).replace_extension(".txt"));
  Expected expected{"", 0};
  // Tells a note that says offset 0 from one without an offset, which the starting value alone
  // could not.
  bool hasOffset = false;
  for (std::string line; std::getline(note, line);) {
    // Six characters are skipped, the length of "rule: ", and eight in the offset line below.
    if (line.starts_with("rule: ")) expected.rule = line.substr(6);
    if (line.starts_with("offset: ")) {
      std::istringstream(line.substr(8)) >> expected.offset;
      hasOffset = true;
    }
  }
  // An empty rule must be caught here, since find() on an empty string succeeds at once and would
  // accept every message.
  if (expected.rule.empty() || !hasOffset) ADD_FAILURE() << input << " has no note with its rule and offset";
  return expected;
}

// Inputs that once broke the reader, kept so they stay fixed: each is
// refused with the rule and at the offset that its note gives. The
// sanitizer build checks the reads.
TEST(LayoutReader, RefusesKeptRegressionInputsAsTheirNotesSay) {
  const std::filesystem::path folder = QUASTRUM_LAYOUT_REGRESSION_DIR;
  // Checked first because the directory iterator throws on a folder that does not exist, and the
  // message shows which path was built in.
  ASSERT_TRUE(std::filesystem::is_directory(folder)) << folder;
  int kept = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    // The notes lie in the same folder and are read through their inputs, so they are passed over
    // here.
    if (entry.path().extension() != ".bin") continue;
    ++kept;
    SCOPED_TRACE(entry.path().filename().string());
    std::ifstream stream(entry.path(), std::ios::binary);
    // The extra parentheses round the first argument are needed: without them the line would
    // declare a function and not a vector. The stream is opened as binary so that no byte is
    // translated on the way.
    const Bytes input((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
    const Expected expected = keptNote(entry.path());
    const LayoutResult result = readLayout(input);
    ASSERT_FALSE(result.ok());
    EXPECT_NE(result.error().rule.find(expected.rule), std::string::npos) << result.error().message();
    EXPECT_EQ(result.error().offset, expected.offset) << result.error().message();
  }
  // A folder without inputs would otherwise pass with nothing tested.
  EXPECT_GT(kept, 0) << "no kept inputs in " << folder;
}

}  // namespace
}  // namespace quastrum::forms
