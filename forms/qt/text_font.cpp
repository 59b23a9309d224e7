/*
 * Sets up one font with its metrics, and measures a byte's advance only when the cache asks.
 */
#include "forms/qt/text_font.h"

#include <QChar>
#include <QString>

#include <string>

#include "forms/cp1252.h"
#include "forms/qt/qt_backend.h"

namespace quastrum::qt {

namespace {

QFont makeFont() {
  QFont font(QString::fromLatin1(kFontFamily));
  font.setPixelSize(kFontPixelSize);
  font.setKerning(false);
  font.setHintingPreference(QFont::PreferFullHinting);
  return font;
}

}  // namespace

// Members initialise in declaration order: the metrics need the font, and the height and ascent
// need the metrics.
TextFont::TextFont()
    : font_(makeFont()),
      metrics_(font_),
      lineHeight_(metrics_.height()),
      ascent_(metrics_.ascent()),
      advances_([this](const forms::AdvanceCache::Bytes& wanted, forms::Advances& advances) {
        for (std::size_t byte = 0; byte < wanted.size(); ++byte) {
          if (!wanted[byte]) continue;
          const char c = static_cast<char>(byte);
          // Byte 0x80 must become U+20AC, the euro sign; unconverted, it would be measured as a
          // control character.
          const std::u16string unit = forms::cp1252ToUtf16(std::string_view(&c, 1));
          advances[byte] = metrics_.horizontalAdvance(QChar(unit[0]));
        }
      }) {}

const forms::Advances& TextFont::advancesOf(std::string_view text) { return advances_.of(text); }

}  // namespace quastrum::qt
