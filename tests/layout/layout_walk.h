#pragma once

// A test-side walk over a well-formed stored layout: where each block and
// each of its entries stand and how many marker bytes lie between the
// blocks. It steps over values by a table of value sizes of its own,
// independent of the reader, trusts its input, and is used only on intact
// layouts: to check their structure and to find the place that a broken
// layout's test changes by its block's name and its code.

#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace quastrum::forms::testing {

inline std::uint32_t storedU16(std::span<const std::uint8_t> bytes, std::size_t offset) {
  return static_cast<std::uint32_t>(bytes[offset]) | (static_cast<std::uint32_t>(bytes[offset + 1]) << 8);
}

inline std::uint32_t storedU32(std::span<const std::uint8_t> bytes, std::size_t offset) {
  return storedU16(bytes, offset) | (storedU16(bytes, offset + 2) << 16);
}

// One property entry: its code byte, its value, and the byte after it.
struct EntryPlace {
  std::uint8_t code = 0;
  std::size_t at = 0;
  std::size_t value = 0;
  std::size_t end = 0;
};

struct BlockPlace {
  std::size_t start = 0;
  std::uint32_t size = 0;
  std::string name;
  std::uint8_t kind = 0;
  std::size_t indexAt = 0;
  std::size_t nameLengthAt = 0;
  std::size_t nameAt = 0;
  std::size_t kindAt = 0;
  std::size_t endByte = 0;
  std::vector<EntryPlace> entries;

  const EntryPlace& entry(std::uint8_t code) const {
    for (const EntryPlace& place : entries) {
      if (place.code == code) return place;
    }
    throw std::out_of_range("the block carries no such code");
  }
};

struct LayoutWalk {
  std::vector<BlockPlace> blocks;  // the window's block first, then the controls'
  std::size_t markerBytes = 0;

  const BlockPlace& block(std::string_view name) const {
    for (const BlockPlace& place : blocks) {
      if (place.name == name) return place;
    }
    throw std::out_of_range("the layout holds no such block");
  }
  const EntryPlace& entry(std::string_view block, std::uint8_t code) const { return this->block(block).entry(code); }
};

// The size of the value of `code` in a block of `kind` that starts at `value`.
inline std::size_t valueSize(std::span<const std::uint8_t> layout, std::uint8_t kind, std::uint8_t code,
                             std::size_t value) {
  constexpr std::uint8_t kPictureBox = 0, kButton = 4, kTimer = 11, kWindow = 13;
  const bool isText = code == 0x01 || (kind == kWindow && code == 0x24);
  if (isText) return 2 + storedU16(layout, value) + 1;
  if (kind == kPictureBox && code == 0x03) return 4 + storedU32(layout, value);
  if (kind == kTimer) return 4;
  if (kind == kWindow) return code == 0x35 ? 16 : code == 0x28 || code == 0x32 ? 1 : 4;
  if (code == (kind == kButton ? 0x04 : 0x05)) return 8;
  if (code == 0x0A) return 1;
  if (code == 0x1A) return 4;
  return 2;  // the tab index
}

inline LayoutWalk walkLayout(std::span<const std::uint8_t> layout) {
  LayoutWalk walk;
  std::size_t position = 93;
  for (;;) {
    BlockPlace block;
    block.start = position;
    block.size = storedU32(layout, position);
    block.indexAt = position + 4;
    block.nameLengthAt = position + 5;
    block.nameAt = position + 7;
    const std::size_t nameLength = storedU16(layout, block.nameLengthAt);
    block.name.assign(layout.begin() + static_cast<std::ptrdiff_t>(block.nameAt),
                      layout.begin() + static_cast<std::ptrdiff_t>(block.nameAt + nameLength));
    block.kindAt = block.nameAt + nameLength + 1;
    block.kind = layout[block.kindAt];
    block.endByte = position + block.size - 1;
    for (std::size_t at = block.kindAt + 1; at < block.endByte;) {
      EntryPlace entry{layout[at], at, at + 1, 0};
      entry.end = entry.value + valueSize(layout, block.kind, entry.code, entry.value);
      block.entries.push_back(entry);
      at = entry.end;
    }
    position += block.size;
    walk.blocks.push_back(std::move(block));
    const std::uint8_t marker = layout[position++];
    ++walk.markerBytes;
    if (marker == 0x02) {
      ++walk.markerBytes;  // the 04 that ends the layout
      break;
    }
  }
  return walk;
}

}  // namespace quastrum::forms::testing
