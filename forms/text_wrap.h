#pragma once

// The one line-breaking routine that every backend uses to lay out labels,
// and the advances it measures with, each byte measured when first needed.

#include <array>
#include <bitset>
#include <cstddef>
#include <functional>
#include <string_view>
#include <utility>
#include <vector>

namespace quastrum::forms {

// The advance of each byte of code page 1252 in the label's font, in pixels.
using Advances = std::array<int, 256>;

// The advances of the bytes that the texts laid out so far hold. A window's
// texts use a few dozen of the 256 bytes, and a platform measures a byte
// that its font lacks (a control character) only after searching its
// fallback fonts, so each byte is measured the first time a text holds it.
class AdvanceCache {
 public:
  using Bytes = std::bitset<256>;
  // Fills in the advance of every byte set in `wanted`, and no other.
  using Measure = std::function<void(const Bytes& wanted, Advances& advances)>;

  explicit AdvanceCache(Measure measure) : measure_(std::move(measure)) {}

  // The advances, measured at least for every byte of `text`.
  const Advances& of(std::string_view text);

 private:
  Measure measure_;
  Advances advances_{};
  Bytes measured_;
};

// A line as a range of the caption's bytes.
struct TextLine {
  std::size_t begin = 0;
  std::size_t length = 0;
  friend bool operator==(const TextLine&, const TextLine&) = default;
};

// Breaks `text` into lines at spaces so that no line's visible part is wider
// than `width`. The lines cover the text exactly, in order: nothing is
// trimmed, collapsed or added. Spaces at a break stay at the end of the line
// they follow (they hang past the width and draw nothing); leading spaces of
// the text stay on the first line. A word wider than a whole line is broken
// between characters, at least one character a line.
std::vector<TextLine> wrapText(std::string_view text, int width, const Advances& advances);

}  // namespace quastrum::forms
