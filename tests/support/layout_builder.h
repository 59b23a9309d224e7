#pragma once

// Writes stored layouts and bitmap files for tests from readable parts: a
// window and its controls with the properties they carry, and a bitmap by
// its depth, size and row order. It spells the format out on its own,
// independently of the reader, and records where it put each entry, so that
// a test names a place by its block and code instead of counting bytes.

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quastrum::testing {

using Bytes = std::vector<std::uint8_t>;

// Appends a little-endian integer of `size` bytes.
void appendLittleEndian(Bytes& bytes, std::uint64_t value, std::size_t size);

// One block of a layout to be written: its name, its kind byte and its
// property entries, each a code and its value's bytes, written in ascending
// order of code.
class BlockSource {
 public:
  BlockSource(std::string name, std::uint8_t kind) : name_(std::move(name)), kind_(kind) {}

  BlockSource& caption(std::string_view text);                                  // 0x01
  BlockSource& rect(std::uint16_t left, std::uint16_t top, std::uint16_t width, std::uint16_t height);
  BlockSource& tabIndex(std::uint16_t index);
  BlockSource& picture(const Bytes& image);                                     // 0x03 on a picture box
  BlockSource& hidden();                                                        // 0x0A = 0 on a picture box
  BlockSource& interval(std::uint32_t milliseconds);                            // 0x03 on a timer
  BlockSource& client(std::uint32_t left, std::uint32_t top, std::uint32_t width, std::uint32_t height);  // 0x35
  BlockSource& noControlBox();                                                  // 0x28 = 0 and 0x32 = 0
  BlockSource& entry(std::uint8_t code, Bytes value);
  BlockSource& without(std::uint8_t code);

  const std::string& name() const { return name_; }
  std::uint8_t kind() const { return kind_; }
  const std::map<std::uint8_t, Bytes>& entries() const { return entries_; }

 private:
  std::string name_;
  std::uint8_t kind_;
  std::map<std::uint8_t, Bytes> entries_;
};

// The kinds as the format numbers them.
BlockSource window(std::string name = "FormT");
BlockSource pictureBox(std::string name);
BlockSource label(std::string name);
BlockSource frame(std::string name);
BlockSource button(std::string name);
BlockSource timer(std::string name);

// A written layout and where its parts stand in it.
class BuiltLayout {
 public:
  Bytes bytes;

  // The offset of the code byte of the entry `code` in the block named `block`.
  std::size_t entry(std::string_view block, std::uint8_t code) const;
  // The offset of that entry's value.
  std::size_t value(std::string_view block, std::uint8_t code) const { return entry(block, code) + 1; }
  // The offset of the image inside the picture entry of a picture box.
  std::size_t image(std::string_view block) const;
  // The offset of the block's end byte.
  std::size_t endByte(std::string_view block) const;

 private:
  friend BuiltLayout buildLayout(const BlockSource& window, const std::vector<BlockSource>& controls);
  std::map<std::pair<std::string, std::uint8_t>, std::size_t, std::less<>> entries_;
  std::map<std::string, std::size_t, std::less<>> endBytes_;
};

// The header, the window's block, its controls' blocks with indexes 1, 2, 3
// and on, and the tree markers between them.
BuiltLayout buildLayout(const BlockSource& window, const std::vector<BlockSource>& controls);

// A picture as the screen should show it: 0xRRGGBB, top row first.
struct Pixels {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> rgb;
  std::uint32_t at(int x, int y) const {
    return rgb[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)];
  }
};

// A bitmap file to be written. Every pixel has a colour of its own as far as
// the depth allows.
struct BitmapSource {
  std::uint16_t bitsPerPixel = 8;
  std::int32_t width = 5;
  std::int32_t height = 3;  // negative for rows stored top row first
  std::uint32_t compression = 0;
  std::uint32_t coloursUsed = 0;  // 0: a full palette for 8 bits or fewer
  std::size_t bytesCut = 0;       // bytes left off the end of the rows, the file size following
};

struct BuiltBitmap {
  Bytes file;
  Pixels pixels;
};

BuiltBitmap buildBitmap(const BitmapSource& source);

}  // namespace quastrum::testing
