#pragma once

// A test-side walk over a well-formed stored layout: where each block starts
// and how many marker bytes stand between them. It trusts its input and is
// used only on the embedded layouts, to place mutations and to check the
// layouts' structure independently of the reader.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace quastrum::forms::testing {

struct LayoutWalk {
  std::vector<std::size_t> blockStart;  // the window's block first, then the controls'
  std::vector<std::size_t> blockSize;
  std::size_t markerBytes = 0;
};

inline std::uint32_t storedU32(std::span<const std::uint8_t> bytes, std::size_t offset) {
  return static_cast<std::uint32_t>(bytes[offset]) | (static_cast<std::uint32_t>(bytes[offset + 1]) << 8) |
         (static_cast<std::uint32_t>(bytes[offset + 2]) << 16) | (static_cast<std::uint32_t>(bytes[offset + 3]) << 24);
}

inline LayoutWalk walkLayout(std::span<const std::uint8_t> layout) {
  LayoutWalk walk;
  std::size_t position = 93;
  for (;;) {
    const std::uint32_t size = storedU32(layout, position);
    walk.blockStart.push_back(position);
    walk.blockSize.push_back(size);
    position += size;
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
