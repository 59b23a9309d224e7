/*
 * Encodes test descriptions of windows, controls and bitmaps into the bytes of stored layouts and
 * bitmap files. Each setter on a block stores one or more encoded entries under their codes and
 * returns the block, so calls chain. The layout writer then walks the window and its controls,
 * noting the offset of each entry and end byte, and the lookup methods answer from those notes.
 * Sizes that precede their contents go out as zero and are filled in afterwards.
 */
#include "tests/support/layout_builder.h"

#include <stdexcept>

namespace quastrum::testing {

namespace {

constexpr std::uint8_t kPictureBoxKind = 0;
constexpr std::uint8_t kLabelKind = 1;
constexpr std::uint8_t kFrameKind = 3;
constexpr std::uint8_t kButtonKind = 4;
constexpr std::uint8_t kTimerKind = 11;
constexpr std::uint8_t kWindowKind = 13;

constexpr std::size_t kPictureWrapper = 12;  // blob size, tag, image size

Bytes littleEndian(std::uint64_t value, std::size_t size) {
  Bytes bytes;
  appendLittleEndian(bytes, value, size);
  return bytes;
}

void append(Bytes& bytes, const Bytes& more) { bytes.insert(bytes.end(), more.begin(), more.end()); }

}  // namespace

void appendLittleEndian(Bytes& bytes, std::uint64_t value, std::size_t size) {
  // Lowest byte first: 1500 is 0x05DC and goes out as DC 05. Bytes of the value beyond `size` are
  // dropped.
  for (std::size_t i = 0; i < size; ++i) bytes.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

BlockSource& BlockSource::caption(std::string_view text) {
  // The stored length leaves out the closing zero, so "OK" becomes 02 00 4F 4B 00.
  Bytes value = littleEndian(text.size(), 2);
  value.insert(value.end(), text.begin(), text.end());
  value.push_back(0);
  return entry(0x01, std::move(value));
}

// A button keeps its position and tab index under codes of its own.
BlockSource& BlockSource::rect(std::uint16_t left, std::uint16_t top, std::uint16_t width, std::uint16_t height) {
  Bytes value;
  for (const std::uint16_t number : {left, top, width, height}) appendLittleEndian(value, number, 2);
  return entry(kind_ == kButtonKind ? 0x04 : 0x05, std::move(value));
}

BlockSource& BlockSource::tabIndex(std::uint16_t index) {
  return entry(kind_ == kButtonKind ? 0x11 : 0x12, littleEndian(index, 2));
}

BlockSource& BlockSource::picture(const Bytes& image) {
  // The outer size counts the tag and the inner size field but not itself: a 100-byte image is
  // written with 108 and then 100. kPictureWrapper must match these three fields.
  Bytes value = littleEndian(image.size() + 8, 4);
  append(value, {0x6C, 0x74, 0x00, 0x00});
  appendLittleEndian(value, image.size(), 4);
  append(value, image);
  return entry(0x03, std::move(value));
}

BlockSource& BlockSource::hidden() { return entry(0x0A, {0x00}); }

BlockSource& BlockSource::interval(std::uint32_t milliseconds) { return entry(0x03, littleEndian(milliseconds, 4)); }

BlockSource& BlockSource::client(std::uint32_t left, std::uint32_t top, std::uint32_t width, std::uint32_t height) {
  Bytes value;
  for (const std::uint32_t number : {left, top, width, height}) appendLittleEndian(value, number, 4);
  return entry(0x35, std::move(value));
}

BlockSource& BlockSource::noControlBox() {
  entry(0x28, {0x00});
  return entry(0x32, {0x00});
}

BlockSource& BlockSource::entry(std::uint8_t code, Bytes value) {
  // A later call with the same code replaces the earlier value, so a test can take a prepared
  // block and change one property of it.
  entries_[code] = std::move(value);
  return *this;
}

BlockSource& BlockSource::without(std::uint8_t code) {
  entries_.erase(code);
  return *this;
}

BlockSource window(std::string name) { return BlockSource(std::move(name), kWindowKind); }
BlockSource pictureBox(std::string name) { return BlockSource(std::move(name), kPictureBoxKind); }
BlockSource label(std::string name) { return BlockSource(std::move(name), kLabelKind); }
BlockSource frame(std::string name) { return BlockSource(std::move(name), kFrameKind); }
BlockSource button(std::string name) { return BlockSource(std::move(name), kButtonKind); }
BlockSource timer(std::string name) { return BlockSource(std::move(name), kTimerKind); }

std::size_t BuiltLayout::entry(std::string_view block, std::uint8_t code) const {
  // A wrong name or code throws, so a mistyped test fails here instead of patching some unrelated
  // byte.
  const auto found = entries_.find(std::make_pair(std::string(block), code));
  if (found == entries_.end()) throw std::out_of_range("no such entry in the built layout");
  return found->second;
}

std::size_t BuiltLayout::image(std::string_view block) const { return value(block, 0x03) + kPictureWrapper; }

std::size_t BuiltLayout::endByte(std::string_view block) const {
  const auto found = endBytes_.find(block);
  if (found == endBytes_.end()) throw std::out_of_range("no such block in the built layout");
  return found->second;
}

BuiltLayout buildLayout(const BlockSource& window, const std::vector<BlockSource>& controls) {
  BuiltLayout built;
  Bytes& bytes = built.bytes;
  append(bytes, {0xFF, 0xCC, 0x31, 0x00});
  // The count takes one byte, as does each block's index, so at most 255 controls fit.
  bytes.push_back(static_cast<std::uint8_t>(controls.size()));
  // Three identifiers: class, interface, kind. Only the class and interface must differ.
  for (std::uint8_t id = 1; id <= 3; ++id) bytes.insert(bytes.end(), 16, id);
  bytes.insert(bytes.end(), 36, 0);
  // The header before this field takes 4 + 1 + 48 + 36 = 89 bytes. The size is known only after
  // the last block, and it counts from this field on.
  const std::size_t bodySizeAt = bytes.size();
  appendLittleEndian(bytes, 0, 4);

  const auto writeBlock = [&](const BlockSource& block, std::size_t index) {
    const std::size_t start = bytes.size();
    appendLittleEndian(bytes, 0, 4);
    bytes.push_back(static_cast<std::uint8_t>(index));
    appendLittleEndian(bytes, block.name().size(), 2);
    bytes.insert(bytes.end(), block.name().begin(), block.name().end());
    bytes.push_back(0);
    bytes.push_back(block.kind());
    for (const auto& [code, value] : block.entries()) {
      // Noted before the code byte is pushed, so the offset is that of the code itself. Blocks
      // need different names, or the later one overwrites these notes.
      built.entries_[{block.name(), code}] = bytes.size();
      bytes.push_back(code);
      append(bytes, value);
    }
    built.endBytes_[block.name()] = bytes.size();
    bytes.push_back(0xFF);
    // The size covers its own four bytes and the end byte: a block named Timer1 without entries
    // takes 4 + 1 + 2 + 6 + 1 + 1 + 1 = 16.
    const Bytes size = littleEndian(bytes.size() - start, 4);
    std::copy(size.begin(), size.end(), bytes.begin() + static_cast<std::ptrdiff_t>(start));
  };
  writeBlock(window, 0);
  bytes.push_back(0x01);
  for (std::size_t i = 0; i < controls.size(); ++i) {
    if (i > 0) bytes.push_back(0x03);
    writeBlock(controls[i], i + 1);
  }
  append(bytes, {0x02, 0x04});
  const Bytes bodySize = littleEndian(bytes.size() - bodySizeAt, 4);
  std::copy(bodySize.begin(), bodySize.end(), bytes.begin() + static_cast<std::ptrdiff_t>(bodySizeAt));
  return built;
}

namespace {

// The colour of palette entry `entry`, and of a pixel of a bitmap without a palette.
std::uint32_t colourOf(std::uint32_t entry) {
  // Entry 0 gives 0x0B17FF and entry 1 gives 0x3072CA. As 37 is odd, entries 0 to 255 all differ
  // in red; entry 256 repeats entry 0.
  return ((37 * entry + 11) % 256) << 16 | ((91 * entry + 23) % 256) << 8 | ((255 - 53 * entry) % 256);
}

}  // namespace

BuiltBitmap buildBitmap(const BitmapSource& source) {
  const std::uint32_t bits = source.bitsPerPixel;
  const std::uint32_t width = static_cast<std::uint32_t>(source.width);
  const std::uint32_t rows = static_cast<std::uint32_t>(source.height < 0 ? -source.height : source.height);
  // A given count wins over the full palette. Above 8 bits there is no palette unless a count asks
  // for one.
  const std::uint32_t colours = source.coloursUsed != 0 ? source.coloursUsed : bits <= 8 ? 1u << bits : 0u;
  // Rows are padded to a multiple of four bytes: 5 pixels of 8 bits make 40 bits, and 71 / 32 * 4
  // is 8 bytes.
  const std::uint32_t rowLength = (width * bits + 31) / 32 * 4;
  const std::uint32_t pixelsAt = 14 + 40 + 4 * colours;
  // The default bitmap has its pixels at 14 + 40 + 1024 = 1078 and is 1078 + 24 = 1102 bytes long
  // before any cut.
  const std::uint32_t fileSize = pixelsAt + rowLength * rows - static_cast<std::uint32_t>(source.bytesCut);

  BuiltBitmap built;
  Bytes& file = built.file;
  append(file, {'B', 'M'});
  appendLittleEndian(file, fileSize, 4);
  appendLittleEndian(file, 0, 4);
  appendLittleEndian(file, pixelsAt, 4);
  appendLittleEndian(file, 40, 4);
  appendLittleEndian(file, width, 4);
  appendLittleEndian(file, static_cast<std::uint32_t>(source.height), 4);
  appendLittleEndian(file, 1, 2);
  appendLittleEndian(file, bits, 2);
  appendLittleEndian(file, source.compression, 4);
  appendLittleEndian(file, rowLength * rows, 4);
  appendLittleEndian(file, 3780, 4);  // 96 dots per inch, which drawing ignores
  appendLittleEndian(file, 3780, 4);
  appendLittleEndian(file, source.coloursUsed, 4);
  appendLittleEndian(file, 0, 4);
  for (std::uint32_t entry = 0; entry < colours; ++entry) appendLittleEndian(file, colourOf(entry), 4);

  // Without a palette a pixel holds its colour; with one, an entry that
  // differs from its neighbours' as far as the palette's size allows.
  built.pixels = {source.width, static_cast<int>(rows), {}};
  std::vector<Bytes> storedRows;
  for (std::uint32_t y = 0; y < rows; ++y) {
    Bytes row;
    std::uint64_t packed = 0;
    std::uint32_t packedBits = 0;
    for (std::uint32_t x = 0; x < width; ++x) {
      // The modulo keeps an index inside the palette: with 7 colours, pixel (4, 2) takes entry 10
      // % 7 = 3.
      const std::uint32_t entry = (x + 3 * y) % (colours != 0 ? colours : 0x1000000);
      const std::uint32_t colour = colourOf(entry);
      built.pixels.rgb.push_back(colour);
      if (bits > 8) {
        appendLittleEndian(row, colour, bits / 8);  // blue, green, red and for 32 bits a zero
        continue;
      }
      // The leftmost pixel lands in the highest bits: 4-bit entries 0 to 3 become 01 23. Filling
      // exactly 8 bits relies on a depth that divides 8.
      packed = packed << bits | entry;
      packedBits += bits;
      if (packedBits == 8) {
        row.push_back(static_cast<std::uint8_t>(packed));
        packed = 0;
        packedBits = 0;
      }
    }
    // Left-over bits move to the top of their byte, so a fifth 4-bit entry of 4 is stored as 40.
    if (packedBits != 0) row.push_back(static_cast<std::uint8_t>(packed << (8 - packedBits)));
    row.resize(rowLength, 0);
    storedRows.push_back(std::move(row));
  }
  // A bottom-up bitmap stores its bottom row first.
  for (std::uint32_t i = 0; i < rows; ++i) append(file, storedRows[source.height < 0 ? i : rows - 1 - i]);
  // A cut takes bytes from the row stored last, which is the top row of a bottom-up bitmap.
  // `pixels` still describes the whole picture.
  file.resize(fileSize);
  return built;
}

}  // namespace quastrum::testing
