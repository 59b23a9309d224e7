#include "forms/text_wrap.h"

namespace quastrum::forms {

namespace {

class Wrapper {
 public:
  Wrapper(std::string_view text, int width, const Advances& advances)
      : text_(text), width_(width), advances_(advances) {}

  std::vector<TextLine> run() {
    while (pos_ < text_.size()) {
      const std::size_t spacesEnd = skip(pos_, true);
      if (spacesEnd == text_.size()) break;  // trailing spaces stay on the last line
      const std::size_t wordEnd = skip(spacesEnd, false);
      const int spaces = measure(pos_, spacesEnd);
      const int word = measure(spacesEnd, wordEnd);
      if (visible_ + spaces + word <= width_) {
        visible_ += spaces + word;
        hasWord_ = true;
        pos_ = wordEnd;
      } else if (hasWord_ || (spaces > 0 && word <= width_)) {
        // Break before the word; the spaces hang at the end of this line.
        breakAt(spacesEnd);
      } else {
        breakInsideWord(spacesEnd, wordEnd, spaces);
      }
    }
    if (lineStart_ < text_.size()) lines_.push_back({lineStart_, text_.size() - lineStart_});
    return std::move(lines_);
  }

 private:
  int advance(std::size_t i) const { return advances_[static_cast<unsigned char>(text_[i])]; }

  int measure(std::size_t begin, std::size_t end) const {
    int total = 0;
    for (std::size_t i = begin; i < end; ++i) total += advance(i);
    return total;
  }

  // The end of the run of spaces (or of non-spaces) that starts at `from`.
  std::size_t skip(std::size_t from, bool spaces) const {
    while (from < text_.size() && (text_[from] == ' ') == spaces) ++from;
    return from;
  }

  void breakAt(std::size_t next) {
    lines_.push_back({lineStart_, next - lineStart_});
    lineStart_ = next;
    pos_ = next;
    visible_ = 0;
    hasWord_ = false;
  }

  // A word wider than a whole line: as many characters as fit, at least one.
  void breakInsideWord(std::size_t wordBegin, std::size_t wordEnd, int spaces) {
    std::size_t cut = wordBegin;
    int used = visible_ + spaces;
    while (cut < wordEnd && used + advance(cut) <= width_) used += advance(cut++);
    if (cut == wordBegin) ++cut;
    breakAt(cut);
  }

  std::string_view text_;
  int width_;
  const Advances& advances_;
  std::vector<TextLine> lines_;
  std::size_t lineStart_ = 0;
  std::size_t pos_ = 0;
  int visible_ = 0;  // width up to the end of the line's last word
  bool hasWord_ = false;
};

}  // namespace

const Advances& AdvanceCache::of(std::string_view text) {
  Bytes wanted;
  for (const char byte : text) wanted.set(static_cast<unsigned char>(byte));
  wanted &= ~measured_;
  if (wanted.any()) {
    measure_(wanted, advances_);
    measured_ |= wanted;
  }
  return advances_;
}

std::vector<TextLine> wrapText(std::string_view text, int width, const Advances& advances) {
  return Wrapper(text, width, advances).run();
}

}  // namespace quastrum::forms
