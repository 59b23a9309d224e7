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

TextFont::TextFont() : font_(makeFont()), metrics_(font_), lineHeight_(metrics_.height()), ascent_(metrics_.ascent()) {}

const forms::Advances& TextFont::advancesOf(std::string_view text) {
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (measured_[byte]) continue;
    const std::u16string unit = forms::cp1252ToUtf16(std::string_view(&c, 1));
    advances_[byte] = metrics_.horizontalAdvance(QChar(unit[0]));
    measured_[byte] = true;
  }
  return advances_;
}

}  // namespace quastrum::qt
