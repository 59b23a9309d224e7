/*
 * Converts stored code page 1252 bytes to UTF-16 or UTF-8. Both conversions send each byte through
 * the same byte-to-unit mapping, so they agree on the characters; no byte fails and none needs a
 * surrogate pair.
 */
#include "forms/cp1252.h"

#include <array>
#include <cstdint>

namespace quastrum::forms {

namespace {

// 0x80 to 0x9F are the only bytes where code page 1252 differs from Latin-1.
constexpr std::array<char16_t, 32> kHighControls = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

char16_t toUnit(unsigned char byte) {
  if (byte >= 0x80 && byte <= 0x9F) return kHighControls[byte - 0x80u];
  return byte;
}

void appendUtf8(std::string& out, char16_t unit) {
  // Every unit of the table lies in the Basic Multilingual Plane.
  if (unit < 0x80) {
    out += static_cast<char>(unit);
  } else if (unit < 0x800) {
    out += static_cast<char>(0xC0 | (unit >> 6));
    out += static_cast<char>(0x80 | (unit & 0x3F));
  } else {
    // Three bytes, for units from 0x800 up: the byte 0x80 maps to 0x20AC and leaves as E2 82 AC.
    out += static_cast<char>(0xE0 | (unit >> 12));
    out += static_cast<char>(0x80 | ((unit >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (unit & 0x3F));
  }
}

}  // namespace

std::u16string cp1252ToUtf16(std::string_view text) {
  std::u16string out;
  out.reserve(text.size());
  // The cast keeps bytes from 0x80 up from turning negative where char is signed, which would miss
  // the table.
  for (char c : text) out += toUnit(static_cast<unsigned char>(c));
  return out;
}

std::string cp1252ToUtf8(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 8);
  for (char c : text) appendUtf8(out, toUnit(static_cast<unsigned char>(c)));
  return out;
}

}  // namespace quastrum::forms
