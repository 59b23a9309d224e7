/*
 * Checks the conversion of single-byte text to UTF-16 and UTF-8 against fixed expected values,
 * such as byte 0x80 becoming U+20AC.
 */
#include "forms/cp1252.h"

#include <gtest/gtest.h>

namespace {

using quastrum::forms::cp1252ToUtf16;
using quastrum::forms::cp1252ToUtf8;

TEST(Cp1252, ConvertsTheFrenchLettersAndTheHighBlock) {
  // The literal is split after \xE9 because a hex escape would also swallow the following c as a
  // digit.
  EXPECT_EQ(cp1252ToUtf16("d\xE9" "couvrir \xE0"), u"d\u00E9couvrir \u00E0");
  EXPECT_EQ(cp1252ToUtf8("tr\xE9s"), "tr\xC3\xA9s");
  EXPECT_EQ(cp1252ToUtf16("\x80\x92\x9F"), u"\u20AC\u2019\u0178");
  EXPECT_EQ(cp1252ToUtf8("\x80"), "\xE2\x82\xAC");
}

TEST(Cp1252, KeepsSpacesAndLength) {
  const std::string text = "vous        connaitrez";
  EXPECT_EQ(cp1252ToUtf16(text).size(), text.size());
  EXPECT_EQ(cp1252ToUtf8(text), text);
}

}  // namespace
