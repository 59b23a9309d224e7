#pragma once

// Code page 1252, the encoding of every stored text.

#include <string>
#include <string_view>

namespace quastrum::forms {

// Converts code page 1252 bytes to UTF-16 (the five bytes that code page
// 1252 leaves undefined map to the C1 controls of the same value).
std::u16string cp1252ToUtf16(std::string_view text);
std::string cp1252ToUtf8(std::string_view text);

}  // namespace quastrum::forms
