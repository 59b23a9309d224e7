#pragma once

// The one line-breaking routine that every backend uses to lay out labels.

#include <array>
#include <cstddef>
#include <string_view>
#include <vector>

namespace quastrum::forms {

// The advance of each byte of code page 1252 in the label's font, in pixels.
using Advances = std::array<int, 256>;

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
