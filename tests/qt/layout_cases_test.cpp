// The Qt backend on the shared table of layouts at the edges of what the
// reader accepts: it builds every one the reader accepts, each control where
// the core's pixel rule puts it and each picture as its file holds it, and
// fails on a picture that its decoder cannot decode.

#include <QWidget>

#include <gtest/gtest.h>

#include "forms/layout_reader.h"
#include "forms/qt/qt_backend.h"
#include "qt_test_support.h"
#include "tests/support/layout_cases.h"

namespace quastrum::qt {
namespace {

using quastrum::testing::LayoutCase;
using quastrum::testing::casesTheReaderAccepts;
using quastrum::testing::layoutCases;

QRect qRectOf(const forms::TwipsRect& rect) {
  const forms::PixelRect pixels = forms::toPixels(rect);
  return {pixels.left, pixels.top, pixels.width, pixels.height};
}

class QtLayoutCaseTest : public ::testing::TestWithParam<std::size_t> {
 protected:
  const LayoutCase& test() const { return layoutCases()[GetParam()]; }
  QtBackend backend_;
};

TEST_P(QtLayoutCaseTest, BuildsWhatTheReaderAcceptsAtTheCoreRulesPixels) {
  const forms::LayoutResult result = forms::readLayout(test().layout.bytes);
  ASSERT_TRUE(result.ok()) << result.error().message();
  const forms::WindowDescription& description = result.value();
  const forms::Status status = backend_.createWindow(1, description);
  if (test().verdict == LayoutCase::Verdict::DecoderRefuses) {
    EXPECT_TRUE(forms::failed(status)) << status;
    EXPECT_EQ(backend_.windowWidget(1), nullptr);
    return;
  }
  ASSERT_EQ(status, forms::kStatusOk);
  QWidget* window = backend_.windowWidget(1);
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->geometry(), qRectOf(description.client));
  for (const forms::ControlDescription& control : description.controls) {
    if (control.kind == forms::ControlKind::Timer) continue;
    SCOPED_TRACE(control.name);
    const QWidget* widget = window->findChild<QWidget*>(QString::fromStdString(control.name));
    ASSERT_NE(widget, nullptr);
    EXPECT_EQ(widget->geometry(), qRectOf(*control.rect));
  }

  const QImage shown = testing::grab(window);
  for (const quastrum::testing::ShownPicture& picture : test().pictures) {
    SCOPED_TRACE(picture.box);
    const QWidget* box = window->findChild<QWidget*>(QString::fromStdString(picture.box));
    ASSERT_NE(box, nullptr);
    const QRgb background = box->palette().color(QPalette::Window).rgb();
    EXPECT_EQ(testing::compareRegion(shown, box->geometry(),
                                     [&](int x, int y) {
                                       const bool inPicture = x < picture.pixels.width && y < picture.pixels.height;
                                       return inPicture ? QRgb{picture.pixels.at(x, y)} : background;
                                     }),
              "");
  }
}

INSTANTIATE_TEST_SUITE_P(SharedTable, QtLayoutCaseTest, ::testing::ValuesIn(casesTheReaderAccepts()),
                         [](const auto& test) { return layoutCases()[test.param].name; });

}  // namespace
}  // namespace quastrum::qt
