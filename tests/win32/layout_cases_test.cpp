// The Win32 backend on the shared table of layouts at the edges of what the
// reader accepts: it builds every one the reader accepts, each native window
// where the core's pixel rule puts it and each picture on screen as its file
// holds it, and fails on a picture that the platform cannot decode. A
// GoogleTest program that run_wine_e2e.sh runs under Wine.

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cwchar>
#include <map>
#include <string>
#include <vector>

#include "forms/layout_reader.h"
#include "forms/win32/win32_backend.h"
#include "screen_capture.h"
#include "tests/support/layout_cases.h"

namespace {

using quastrum::testing::LayoutCase;
using quastrum::testing::casesTheReaderAccepts;
using quastrum::testing::layoutCases;

BOOL CALLBACK findForm(HWND window, LPARAM found) {
  wchar_t className[64] = {};
  GetClassNameW(window, className, 64);
  if (std::wcscmp(className, L"QuastrumForm") != 0) return TRUE;
  *reinterpret_cast<HWND*>(found) = window;
  return FALSE;
}

// The backend's one form window on this thread, shown or not.
HWND formWindow() {
  HWND found = nullptr;
  EnumThreadWindows(GetCurrentThreadId(), findForm, reinterpret_cast<LPARAM>(&found));
  return found;
}

quastrum::forms::PixelRect pixelRect(const RECT& rect) {
  return {rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top};
}

// Where a child window lies in its parent's client area.
quastrum::forms::PixelRect placeOf(HWND child) {
  RECT rect{};
  GetWindowRect(child, &rect);
  MapWindowPoints(nullptr, GetParent(child), reinterpret_cast<POINT*>(&rect), 2);
  return pixelRect(rect);
}

void pumpMessages() {
  MSG message{};
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}

// The pixels of the box that differ from its picture, drawn from its
// top-left corner, with the background where the picture does not reach.
int boxMismatches(HWND box, const quastrum::testing::Pixels& picture) {
  RECT client{};
  GetClientRect(box, &client);
  MapWindowPoints(box, nullptr, reinterpret_cast<POINT*>(&client), 2);
  const quastrum::win32::testing::Pixels shown = quastrum::win32::testing::captureScreen(client);
  const COLORREF face = GetSysColor(COLOR_BTNFACE);
  const auto background = static_cast<std::uint32_t>(GetRValue(face) << 16 | GetGValue(face) << 8 | GetBValue(face));
  const int width = client.right - client.left;
  const int height = client.bottom - client.top;
  int wrong = 0;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const bool inPicture = x < picture.width && y < picture.height;
      const std::uint32_t expected = inPicture ? picture.at(x, y) : background;
      if (shown.at(x, y) != expected) ++wrong;
    }
  }
  return wrong;
}

class Win32LayoutCaseTest : public ::testing::TestWithParam<std::size_t> {
 protected:
  const LayoutCase& test() const { return layoutCases()[GetParam()]; }
  quastrum::win32::Win32Backend backend_{GetModuleHandleW(nullptr)};
};

TEST_P(Win32LayoutCaseTest, BuildsWhatTheReaderAcceptsAtTheCoreRulesPixels) {
  namespace forms = quastrum::forms;
  const forms::LayoutResult result = forms::readLayout(test().layout.bytes);
  ASSERT_TRUE(result.ok()) << result.error().message();
  const forms::WindowDescription& description = result.value();
  const forms::Status status = backend_.createWindow(1, description);
  if (test().verdict == LayoutCase::Verdict::DecoderRefuses) {
    EXPECT_TRUE(forms::failed(status)) << status;
    EXPECT_EQ(formWindow(), nullptr);
    return;
  }
  ASSERT_EQ(status, forms::kStatusOk);
  HWND form = formWindow();
  ASSERT_NE(form, nullptr);

  RECT client{};
  GetClientRect(form, &client);
  MapWindowPoints(form, nullptr, reinterpret_cast<POINT*>(&client), 2);
  EXPECT_EQ(pixelRect(client), forms::toPixels(description.client));

  std::map<forms::ControlIndex, HWND> children;
  for (HWND child = GetWindow(form, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
    children[static_cast<forms::ControlIndex>(GetDlgCtrlID(child))] = child;
  }
  std::size_t onScreen = 0;
  for (const forms::ControlDescription& control : description.controls) {
    if (control.kind == forms::ControlKind::Timer) continue;
    ++onScreen;
    SCOPED_TRACE(control.name);
    ASSERT_TRUE(children.contains(control.index));
    EXPECT_EQ(placeOf(children[control.index]), forms::toPixels(*control.rect));
  }
  EXPECT_EQ(children.size(), onScreen);

  if (test().pictures.empty()) return;
  ASSERT_EQ(backend_.showWindow(1), forms::kStatusOk);
  for (const quastrum::testing::ShownPicture& picture : test().pictures) {
    SCOPED_TRACE(picture.box);
    HWND box = children[description.findControl(picture.box)->index];
    // The window may still be on its way to the screen.
    int wrong = 0;
    for (int attempt = 0; attempt < 20; ++attempt) {
      pumpMessages();
      wrong = boxMismatches(box, picture.pixels);
      if (wrong == 0) break;
      Sleep(100);
    }
    EXPECT_EQ(wrong, 0) << "pixels of the box differ from its picture";
  }
}

INSTANTIATE_TEST_SUITE_P(SharedTable, Win32LayoutCaseTest, ::testing::ValuesIn(casesTheReaderAccepts()),
                         [](const auto& test) { return layoutCases()[test.param].name; });

}  // namespace

int main(int argc, char** argv) {
  // As the program itself: pixels are pixels, and the backend brings in COM
  // for the JPEG decoder when it needs it.
  SetProcessDPIAware();
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
