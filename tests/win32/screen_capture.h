#pragma once

// What the screen shows, read back the way the Win32 tests under Wine check
// pixels: from the screen itself, as a user would see them.

#include <windows.h>

#include <cstddef>
#include <cstdint>

#include "tests/support/layout_builder.h"

namespace quastrum::win32::testing {

using quastrum::testing::Pixels;

// Reads back what the screen shows of a rectangle (screen coordinates).
inline Pixels captureScreen(RECT area) {
  Pixels pixels;
  pixels.width = area.right - area.left;
  pixels.height = area.bottom - area.top;
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = pixels.width;
  info.bmiHeader.biHeight = -pixels.height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  HDC screen = GetDC(nullptr);
  HDC memory = CreateCompatibleDC(screen);
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ old = SelectObject(memory, bitmap);
  BitBlt(memory, 0, 0, pixels.width, pixels.height, screen, area.left, area.top, SRCCOPY);
  GdiFlush();
  const auto* words = static_cast<const std::uint32_t*>(bits);
  pixels.rgb.assign(words, words + static_cast<std::size_t>(pixels.width) * static_cast<std::size_t>(pixels.height));
  for (std::uint32_t& pixel : pixels.rgb) pixel &= 0xFFFFFF;
  SelectObject(memory, old);
  DeleteObject(bitmap);
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);
  return pixels;
}

}  // namespace quastrum::win32::testing
