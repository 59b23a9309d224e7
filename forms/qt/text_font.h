#pragma once

// The one font of every text of the Qt backend, and the advances that the
// line breaking lays out its labels with.

#include <QFont>
#include <QFontMetrics>

#include <string_view>

#include "forms/text_wrap.h"

namespace quastrum::qt {

// Liberation Sans at 11 px, kerning off, full hinting: its advances are whole
// pixels, so the line breaking measures exactly what the drawing puts on
// screen. Each byte's advance is measured the first time a text holds it:
// measuring a byte that the face lacks (the control characters) makes Qt
// search the fallback fonts, which alone would cost more than building the
// first window.
class TextFont {
 public:
  TextFont();
  // The measuring refers to this font's metrics.
  TextFont(const TextFont&) = delete;
  TextFont& operator=(const TextFont&) = delete;

  const QFont& font() const { return font_; }
  int lineHeight() const { return lineHeight_; }
  int ascent() const { return ascent_; }

  // The advance of each byte of `text` (code page 1252), as
  // QFontMetrics::horizontalAdvance gives it for the byte's character. Only
  // the entries of bytes that this or an earlier text held are measured.
  const forms::Advances& advancesOf(std::string_view text);

 private:
  QFont font_;
  QFontMetrics metrics_;
  int lineHeight_ = 0;
  int ascent_ = 0;
  forms::AdvanceCache advances_;
};

}  // namespace quastrum::qt
