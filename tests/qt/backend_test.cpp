// The Qt backend's own contract, on windows described by hand: what a window
// takes from its description, stacking, labels, pictures, the failing calls,
// and the events it hands back.

#include <QApplication>
#include <QBuffer>
#include <QFontMetrics>
#include <QImage>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "forms/qt/qt_backend.h"
#include "forms/text_wrap.h"
#include "qt_test_support.h"

namespace quastrum::qt {
namespace {

using forms::ControlDescription;
using forms::ControlKind;
using forms::WindowDescription;
using forms::kStatusBackendFailure;
using forms::kStatusOk;
using testing::Delivered;
using testing::RecordingEvents;
using testing::compareRegion;
using testing::grab;
using testing::makeControl;
using testing::pixelRect;
using testing::runInEventLoop;

// Builds a window without controls. With `controlBox` true the description's default values of
// both codes stay in place; with false both are set to zero, and the window test expects the
// system menu and the close button to go together with them.
WindowDescription makeWindow(bool controlBox) {
  WindowDescription window;
  window.name = "FormT";
  window.caption = "Solvendr\xE9";
  // The numbers are pixels, turned into the stored unit by `pixelRect`. They describe the client
  // area, so the tests compare them with `geometry()`, which in Qt leaves out the window frame.
  window.client = pixelRect(100, 120, 200, 80);
  if (!controlBox) {
    window.code28 = 0;
    window.code32 = 0;
  }
  return window;
}

ControlDescription makeLabel(std::uint8_t index, std::string name, std::string caption, forms::TwipsRect rect) {
  ControlDescription label = makeControl(index, std::move(name), ControlKind::Label, rect);
  label.caption = std::move(caption);
  return label;
}

// Each button gets the name Command1, which the tests pass to `findChild`. A window with two
// buttons made here could not tell them apart by name, only by `index`.
ControlDescription makeButton(std::uint8_t index, std::string caption, forms::TwipsRect rect) {
  ControlDescription button = makeControl(index, "Command1", ControlKind::Button, rect);
  button.caption = std::move(caption);
  return button;
}

// A timer has no place on the window, hence the empty rectangle. The interval is only stored in
// the description; the timer test checks that nothing ticks until `setTimer` is called.
ControlDescription makeTimer(std::uint8_t index, std::uint32_t interval) {
  ControlDescription timer = makeControl(index, "Timer1", ControlKind::Timer, {});
  timer.interval = interval;
  return timer;
}

// An image file held for as long as the descriptions that view it.
std::vector<std::uint8_t> encodeImage(const QImage& image, const char* format) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, format);
  // Copies the bytes out before the local array and its buffer go away, so the caller owns the
  // encoded file.
  return {bytes.begin(), bytes.end()};
}

// A small palettised image with a distinct colour in every pixel, recording
// a density of 300 dots per inch that drawing must ignore.
QImage makeTestImage(int width, int height) {
  QImage image(width, height, QImage::Format_Indexed8);
  // The colour table has to be sized before entries are set and used by pixels. An image of 5 by 4
  // gets 20 entries; one of 16 by 24 has 384 pixels and gets the full 251.
  image.setColorCount(std::min(width * height, 251));
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // The remainder keeps the entry inside the colour table and within the 8 bits of a pixel. In
      // an image 5 wide, pixel (2, 1) takes entry 7 with the colour (38, 43, 249).
      const int entry = (y * width + x) % 251;
      image.setColor(entry, qRgb((20 + 9 * x) % 256, (30 + 13 * y) % 256, (200 + 7 * entry) % 256));
      image.setPixel(x, y, static_cast<uint>(entry));
    }
  }
  // 11811 dots per metre times 0.0254 gives 300 per inch. A backend that scaled by this density
  // would draw the picture at another size, and the pixel comparisons would fail.
  image.setDotsPerMeterX(11811);
  image.setDotsPerMeterY(11811);
  return image;
}

ControlDescription makePicture(std::uint8_t index, std::string name, forms::TwipsRect rect,
                               const std::vector<std::uint8_t>& file, forms::ImageFormat format) {
  ControlDescription picture = makeControl(index, std::move(name), ControlKind::PictureBox, rect);
  // The backend decodes the file itself and needs no bitmap view.
  picture.picture = forms::Picture{format, file, std::nullopt};
  return picture;
}

// Reads the colour from the palette, not from painted pixels, so it gives the expected background
// even where a control is completely covered by its picture.
QRgb backgroundOf(QWidget* widget) { return widget->palette().color(QPalette::Window).rgb(); }

// Whether any pixel of `region` differs from `background`.
bool hasInk(const QImage& image, const QRect& region, QRgb background) {
  // `bottom()` and `right()` of a QRect are the last row and column inside it, so both loops
  // include them. Pixels outside the image are skipped, which lets callers pass regions that run
  // past its edge; a region wholly outside counts as having no ink.
  for (int y = region.top(); y <= region.bottom(); ++y) {
    for (int x = region.left(); x <= region.right(); ++x) {
      // Setting the alpha bits on both sides makes the comparison depend on colour alone, whatever
      // alpha the grabbed image carries.
      if (image.valid(x, y) && (image.pixel(x, y) | 0xFF000000u) != (background | 0xFF000000u)) return true;
    }
  }
  return false;
}

// The columns of `band` that hold ink, first and last; {-1, -1} if none.
std::pair<int, int> inkColumns(const QImage& image, const QRect& band, QRgb background) {
  // -1 marks that no ink has been met yet. `first` is set once and `last` moves with each inked
  // column, so gaps are not reported: ink in columns 3 and 9 alone gives {3, 9}.
  int first = -1;
  int last = -1;
  for (int x = band.left(); x <= band.right(); ++x) {
    if (hasInk(image, QRect(x, band.top(), 1, band.height()), background)) {
      if (first < 0) first = x;
      last = x;
    }
  }
  return {first, last};
}

// Measures each of the 256 byte values as the character with the same code, so byte 0xE9 is
// measured as U+00E9. Using the label's own font here keeps the label tests independent of which
// font the machine provides.
forms::Advances advancesOf(const QFont& font) {
  const QFontMetrics metrics(font);
  forms::Advances advances{};
  for (int byte = 0; byte < 256; ++byte) {
    advances[static_cast<std::size_t>(byte)] = metrics.horizontalAdvance(QChar(static_cast<char16_t>(byte)));
  }
  return advances;
}

int measure(std::string_view text, const forms::Advances& advances) {
  int width = 0;
  // The cast matters for bytes from 0x80 up: where `char` is signed, 0xE9 would be -23 and index
  // outside the table.
  for (char c : text) width += advances[static_cast<unsigned char>(c)];
  return width;
}

// GoogleTest constructs a new fixture for each test, so every test starts with its own backend and
// may use handle 1 again. Within one test a handle can be reused only after its window is
// destroyed or its creation has failed.
class QtBackendTest : public ::testing::Test {
 protected:
  // Creates a window and returns its widget without showing it. The checks here do not stop the
  // test, since the fatal kind cannot be used in a function that returns a value; callers
  // therefore assert on the pointer before using it.
  QWidget* build(const WindowDescription& description, forms::WindowHandle handle = 1) {
    EXPECT_EQ(backend_.createWindow(handle, description), kStatusOk);
    QWidget* window = backend_.windowWidget(handle);
    EXPECT_NE(window, nullptr);
    return window;
  }

  QtBackend backend_;
};

// ---------------------------------------------------------------------------
// The window

TEST_F(QtBackendTest, WindowTakesCaptionClientAreaAndControlBoxFromItsDescription) {
  for (const bool controlBox : {false, true}) {
    SCOPED_TRACE(controlBox ? "with control box" : "without control box");
    // The first window is still open when the second is created, so each pass needs a handle of
    // its own.
    const forms::WindowHandle handle = controlBox ? 2 : 1;
    QWidget* window = build(makeWindow(controlBox), handle);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->windowTitle(), QString::fromUtf8("Solvendr\u00e9"));
    EXPECT_EQ(window->geometry(), QRect(100, 120, 200, 80));
    // Equal minimum and maximum sizes are what keep the user from resizing the window.
    EXPECT_EQ(window->minimumSize(), QSize(200, 80));
    EXPECT_EQ(window->maximumSize(), QSize(200, 80));
    const Qt::WindowFlags flags = window->windowFlags();
    EXPECT_TRUE(flags.testFlag(Qt::Window));
    EXPECT_TRUE(flags.testFlag(Qt::WindowTitleHint));
    EXPECT_EQ(flags.testFlag(Qt::WindowSystemMenuHint), controlBox);
    EXPECT_EQ(flags.testFlag(Qt::WindowCloseButtonHint), controlBox);
    EXPECT_FALSE(flags.testFlag(Qt::WindowMinimizeButtonHint));
    EXPECT_FALSE(flags.testFlag(Qt::WindowMaximizeButtonHint));
    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(window->windowIcon().availableSizes().contains(QSize(32, 32)));

    EXPECT_EQ(backend_.showWindow(handle), kStatusOk);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(grab(window).size(), QSize(200, 80));
  }
}

TEST_F(QtBackendTest, EarlierControlIsDrawnOverLaterOne) {
  // A frame over a label over a picture box: the stored order, topmost first.
  const QImage image = makeTestImage(40, 30);
  const std::vector<std::uint8_t> file = encodeImage(image, "BMP");
  WindowDescription description = makeWindow(false);
  // The rectangles overlap in pairs. The frame covers columns 10 to 69 and rows 10 to 39, the
  // label columns 40 to 119 and rows 20 to 49, and the picture box columns 100 to 159 and rows 5
  // to 64.
  description.controls.push_back(makeControl(1, "Frame1", ControlKind::Frame, pixelRect(10, 10, 60, 30)));
  description.controls.push_back(makeLabel(2, "Label1", "Wwwwwwww wwwwwwww", pixelRect(40, 20, 80, 30)));
  description.controls.push_back(makePicture(3, "Picture1", pixelRect(100, 5, 60, 60), file, forms::ImageFormat::Bitmap));
  QWidget* window = build(description);
  ASSERT_NE(window, nullptr);
  backend_.showWindow(1);
  const QImage shown = grab(window);
  // Each control is also grabbed by itself, as the reference for what its uncovered parts must
  // look like in the window.
  const QImage frame = grab(window->findChild<QWidget*>("Frame1"));
  const QImage label = grab(window->findChild<QWidget*>("Label1"));
  const QImage picture = grab(window->findChild<QWidget*>("Picture1"));

  // The frame shows whole, the label where the frame leaves it, the picture
  // where neither covers it.
  EXPECT_EQ(compareRegion(shown, QRect(10, 10, 60, 30), [&](int x, int y) { return frame.pixel(x, y); }), "");
  // The function receives coordinates counted from the region's corner, so they are shifted into
  // the control's own. The frame ends at column 70 and the label starts at 40, hence label column
  // 30 + x. An empty string from `compareRegion` means that the pixels agree.
  EXPECT_EQ(compareRegion(shown, QRect(70, 20, 50, 30), [&](int x, int y) { return label.pixel(30 + x, y); }), "");
  EXPECT_EQ(compareRegion(shown, QRect(40, 40, 80, 10), [&](int x, int y) { return label.pixel(x, 20 + y); }), "");
  EXPECT_EQ(compareRegion(shown, QRect(120, 5, 40, 60), [&](int x, int y) { return picture.pixel(20 + x, y); }), "");
  EXPECT_EQ(compareRegion(shown, QRect(100, 5, 20, 15), [&](int x, int y) { return picture.pixel(x, y); }), "");
}

// ---------------------------------------------------------------------------
// Labels

TEST_F(QtBackendTest, LabelDrawsTheLinesOfTheCoreLineBreakingFromItsTopEdge) {
  const std::string caption = "Wwww  mmmm iiii";
  WindowDescription description = makeWindow(false);
  description.controls.push_back(makeLabel(1, "Label1", caption, pixelRect(0, 0, 60, 80)));
  QWidget* window = build(description);
  ASSERT_NE(window, nullptr);
  QWidget* labelWidget = window->findChild<QWidget*>("Label1");
  ASSERT_NE(labelWidget, nullptr);
  EXPECT_EQ(labelWidget->accessibleName(), QString::fromLatin1(caption));
  const forms::Advances advances = advancesOf(labelWidget->font());
  // The expected lines come from the core's own breaking at the label's width of 60 px, with
  // advances taken from the widget's font. The loop below then looks for each line in a band one
  // line height tall.
  const std::vector<forms::TextLine> lines = forms::wrapText(caption, 60, advances);
  ASSERT_GE(lines.size(), 2u) << "the caption must not fit one line of 60 px in this font";

  const QImage label = grab(labelWidget);
  const QRgb background = backgroundOf(labelWidget);
  const int lineHeight = QFontMetrics(labelWidget->font()).height();
  for (std::size_t k = 0; k < lines.size(); ++k) {
    SCOPED_TRACE("line " + std::to_string(k));
    const QRect band(0, static_cast<int>(k) * lineHeight, 60, lineHeight);
    const auto [first, last] = inkColumns(label, band, background);
    ASSERT_GE(first, 0) << "the line draws nothing";
    // The line's characters start at its left edge and reach no further than
    // the breaking measured (a glyph may overhang its advance by a pixel).
    const std::string_view text = std::string_view(caption).substr(lines[k].begin, lines[k].length);
    EXPECT_LE(first, 1);
    // Trailing spaces draw nothing and are cut before measuring. A text 40 px wide fills columns 0
    // to 39, so allowing `last` to equal the width leaves one pixel for overhang.
    EXPECT_LE(last, measure(text.substr(0, text.find_last_not_of(' ') + 1), advances));
  }
  // Below the last line the label must be empty. The region's height of 80 runs past the label's
  // bottom, which `hasInk` tolerates.
  EXPECT_FALSE(hasInk(label, QRect(0, static_cast<int>(lines.size()) * lineHeight, 60, 80), background));
}

TEST_F(QtBackendTest, LabelKeepsLeadingSpacesAndRunsOfSpaces) {
  const std::string caption = "    I        I";
  WindowDescription description = makeWindow(false);
  description.controls.push_back(makeLabel(1, "Label1", caption, pixelRect(0, 0, 200, 20)));
  QWidget* window = build(description);
  ASSERT_NE(window, nullptr);
  QWidget* labelWidget = window->findChild<QWidget*>("Label1");
  const forms::Advances advances = advancesOf(labelWidget->font());
  const int space = advances[' '];
  const int bar = advances['I'];
  ASSERT_GT(space, 0);
  const QImage label = grab(labelWidget);
  const QRgb background = backgroundOf(labelWidget);
  // The first I starts after four spaces, the second after the first I and eight more.
  const auto [firstStart, firstEnd] = inkColumns(label, QRect(0, 0, 4 * space + bar, 20), background);
  const auto [secondStart, secondEnd] = inkColumns(label, QRect(4 * space + bar, 0, 200, 20), background);
  EXPECT_GE(firstStart, 4 * space - 1);
  EXPECT_GE(secondStart, 12 * space + bar - 1);
  EXPECT_LE(secondEnd, 12 * space + 2 * bar);
  (void)firstEnd;
}

TEST_F(QtBackendTest, LabelPastTheClientEdgeKeepsItsWidthAndIsCutThere) {
  // A caption that fits the label's own width on one line but would take two
  // at the width left inside the window.
  WindowDescription description = makeWindow(false);
  // The client area is 100 px wide and the label spans 20 to 160, so only its first 80 columns can
  // show in the window.
  description.client = pixelRect(0, 0, 100, 60);
  const std::string caption = "Wwww wwww wwww wwww";
  description.controls.push_back(makeLabel(1, "Label1", caption, pixelRect(20, 10, 140, 40)));
  QWidget* window = build(description);
  ASSERT_NE(window, nullptr);
  QWidget* labelWidget = window->findChild<QWidget*>("Label1");
  const forms::Advances advances = advancesOf(labelWidget->font());
  // These two conditions give the test its meaning: the caption fits one line at 140 px but needs
  // at least two at 80. With a font where either fails, the checks below could not tell the two
  // widths apart.
  ASSERT_EQ(forms::wrapText(caption, 140, advances).size(), 1u);
  ASSERT_GE(forms::wrapText(caption, 80, advances).size(), 2u);

  EXPECT_EQ(labelWidget->geometry(), QRect(20, 10, 140, 40));
  backend_.showWindow(1);
  const QImage shown = grab(window);
  const QImage label = grab(labelWidget);
  const int lineHeight = QFontMetrics(labelWidget->font()).height();
  EXPECT_EQ(compareRegion(shown, QRect(20, 10, 80, 40), [&](int x, int y) { return label.pixel(x, y); }), "");
  EXPECT_TRUE(hasInk(label, QRect(80, 0, 60, lineHeight), backgroundOf(labelWidget)))
      << "the label's own picture must run on past the window's edge";
  // A label broken at the visible 80 px would put its second line in this band, so ink here means
  // that the wrong width was used.
  EXPECT_FALSE(hasInk(shown, QRect(20, 10 + lineHeight, 80, lineHeight), backgroundOf(labelWidget)))
      << "no second line: the caption is broken at the label's full width";
}

// ---------------------------------------------------------------------------
// Picture boxes

struct PictureCase {
  const char* name;
  QSize image;
  QSize box;
  // Serves both as the format name given to Qt's encoder and as the choice of decoder and
  // `ImageFormat` in the test.
  const char* format;
};

TEST_F(QtBackendTest, PictureIsDrawnUnscaledFromTheTopLeftCornerAndClippedToItsBox) {
  const PictureCase cases[] = {
      {"box wider and taller than the bitmap", {5, 4}, {9, 7}, "BMP"},
      {"bitmap wider and taller than the box", {12, 9}, {7, 5}, "BMP"},
      {"box wider, bitmap taller", {6, 10}, {8, 6}, "BMP"},
      {"JPEG taller than its box", {16, 24}, {20, 16}, "JPEG"},
  };
  forms::WindowHandle handle = 1;
  for (const PictureCase& test : cases) {
    SCOPED_TRACE(test.name);
    const std::vector<std::uint8_t> file = encodeImage(makeTestImage(test.image.width(), test.image.height()),
                                                                test.format);
    const bool jpeg = std::string_view(test.format) == "JPEG";
    // The expected pixels come from decoding the encoded file, not from the source image, because
    // JPEG is lossy and changes the colours.
    const QImage decoded = jpeg ? QImage::fromData(file.data(), static_cast<int>(file.size()), "JPEG")
                                : testing::decodeBitmap8(file);
    // Also catches a failed decode, since a null image has the size 0 by 0.
    ASSERT_EQ(decoded.size(), test.image);
    WindowDescription description = makeWindow(false);
    description.controls.push_back(makePicture(1, "Picture1", pixelRect(10, 20, test.box.width(), test.box.height()),
                                               file, jpeg ? forms::ImageFormat::Jpeg : forms::ImageFormat::Bitmap));
    QWidget* window = build(description, handle);
    ASSERT_NE(window, nullptr);
    QWidget* box = window->findChild<QWidget*>("Picture1");
    EXPECT_EQ(box->geometry(), QRect(10, 20, test.box.width(), test.box.height()));
    const QRgb background = backgroundOf(box);
    const QImage shown = grab(window);
    // Compares the whole box, pixel by pixel. With the 6 by 10 bitmap in the 8 by 6 box, columns 6
    // and 7 must show the background and the bitmap's rows 6 to 9 are cut off.
    EXPECT_EQ(compareRegion(shown, QRect(QPoint(10, 20), test.box),
                            [&](int x, int y) {
                              return x < decoded.width() && y < decoded.height() ? decoded.pixel(x, y) : background;
                            }),
              "");
    // Nothing of the picture outside its box.
    EXPECT_FALSE(hasInk(shown, QRect(10 + test.box.width(), 20, 30, 30), backgroundOf(window)));
    EXPECT_FALSE(hasInk(shown, QRect(10, 20 + test.box.height(), 30, 30), backgroundOf(window)));
    backend_.destroyWindow(handle++);
  }
}

TEST_F(QtBackendTest, PictureThatDoesNotDecodeFailsTheWindowAndLeavesNothing) {
  // Both files break off early, after 18 and 6 bytes, so there is no picture data to decode.
  const std::vector<std::uint8_t> broken = {'B', 'M', 0x36, 0, 0, 0, 0, 0, 0, 0, 0x36, 0, 0, 0, 0x28, 0, 0, 0};
  const std::vector<std::uint8_t> jpegStart = {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10};
  for (const auto& [file, format] : {std::pair{broken, forms::ImageFormat::Bitmap},
                                     std::pair{jpegStart, forms::ImageFormat::Jpeg}}) {
    WindowDescription description = makeWindow(false);
    // The button stands before the broken picture, so the failure must also undo whatever was
    // already built for it. The count of top-level widgets and the empty handle show that no
    // half-built window remains.
    description.controls.push_back(makeButton(1, "OK", pixelRect(0, 0, 50, 20)));
    description.controls.push_back(makePicture(2, "Picture1", pixelRect(10, 10, 20, 20), file, format));
    const int before = static_cast<int>(QApplication::topLevelWidgets().size());
    EXPECT_EQ(backend_.createWindow(1, description), kStatusBackendFailure);
    EXPECT_EQ(backend_.windowWidget(1), nullptr);
    EXPECT_EQ(static_cast<int>(QApplication::topLevelWidgets().size()), before);
    EXPECT_EQ(backend_.showWindow(1), kStatusBackendFailure);
  }
}

// ---------------------------------------------------------------------------
// Calls that fail

TEST_F(QtBackendTest, CallsOnMissingWindowsAndControlsOrTheWrongKindFail) {
  WindowDescription description = makeWindow(false);
  description.controls.push_back(makeButton(1, "OK", pixelRect(0, 0, 50, 20)));
  description.controls.push_back(makeTimer(2, 50));
  description.controls.push_back(makeLabel(3, "Label1", "x", pixelRect(0, 30, 50, 20)));
  ASSERT_NE(build(description, 5), nullptr);
  bool flag = false;
  // Every case is stored as a function and runs only in the loop below, while window 5 still
  // exists. That window has controls 1 to 3, so 4 is missing, and index 0 stands for the window
  // itself. The interval 0x80000000 is one above the largest 32-bit signed value, 2147483647.
  const struct {
    const char* call;
    std::function<forms::Status()> run;
  } cases[] = {
      {"a second window under the same handle", [&] { return backend_.createWindow(5, description); }},
      {"show an unknown window", [&] { return backend_.showWindow(6); }},
      {"destroy an unknown window", [&] { return backend_.destroyWindow(6); }},
      {"set a flag in an unknown window", [&] { return backend_.setControlVisible(6, 1, true); }},
      {"set a flag of a missing control", [&] { return backend_.setControlVisible(5, 4, true); }},
      {"set a flag of a timer", [&] { return backend_.setControlVisible(5, 2, false); }},
      {"read a flag of the window itself", [&] { return backend_.controlVisible(5, 0, flag); }},
      {"read a flag of a timer", [&] { return backend_.controlVisible(5, 2, flag); }},
      {"start a label as a timer", [&] { return backend_.setTimer(5, 3, 50); }},
      {"start a timer in an unknown window", [&] { return backend_.setTimer(6, 2, 50); }},
      {"an interval past the platform's range", [&] { return backend_.setTimer(5, 2, 0x80000000u); }},
  };
  for (const auto& test : cases) {
    EXPECT_EQ(test.run(), kStatusBackendFailure) << test.call;
  }
  EXPECT_EQ(backend_.destroyWindow(5), kStatusOk);
  EXPECT_EQ(backend_.destroyWindow(5), kStatusBackendFailure) << "destroyed twice";
  EXPECT_EQ(backend_.setTimer(5, 2, 50), kStatusBackendFailure) << "a timer of a destroyed window";
}

TEST_F(QtBackendTest, VisibleFlagStartsAsStoredAndReadsBackWhatWasSet) {
  const std::vector<std::uint8_t> file = encodeImage(makeTestImage(4, 4), "BMP");
  WindowDescription description = makeWindow(false);
  description.controls.push_back(makePicture(1, "Picture1", pixelRect(0, 0, 4, 4), file, forms::ImageFormat::Bitmap));
  description.controls.push_back(makePicture(2, "Picture2", pixelRect(0, 0, 4, 4), file, forms::ImageFormat::Bitmap));
  // Position 1 in the vector is the control with index 2, the one that the calls below address.
  description.controls[1].visible = false;
  QWidget* window = build(description);
  ASSERT_NE(window, nullptr);
  bool visible = false;
  // Before the window is shown the flags are the stored ones.
  ASSERT_EQ(backend_.controlVisible(1, 1, visible), kStatusOk);
  // The flag cannot simply mirror Qt's `isVisible()`, which is false for any child while its
  // window is hidden.
  EXPECT_TRUE(visible);
  ASSERT_EQ(backend_.controlVisible(1, 2, visible), kStatusOk);
  EXPECT_FALSE(visible);
  backend_.showWindow(1);
  // The sequence sets the value already stored, changes it, repeats it and changes it back, so
  // setting a flag twice is covered as well as both changes.
  for (const bool flag : {false, true, true, false}) {
    ASSERT_EQ(backend_.setControlVisible(1, 2, flag), kStatusOk);
    ASSERT_EQ(backend_.controlVisible(1, 2, visible), kStatusOk);
    EXPECT_EQ(visible, flag);
    EXPECT_EQ(window->findChild<QWidget*>("Picture2")->isVisible(), flag);
  }
}

// ---------------------------------------------------------------------------
// Events and the event loop

TEST_F(QtBackendTest, OnlyTheButtonAnswersClicksAndItHasTheKeyboardFocus) {
  const std::vector<std::uint8_t> file = encodeImage(makeTestImage(10, 10), "BMP");
  WindowDescription description = makeWindow(false);
  description.controls.push_back(makeButton(1, "OK", pixelRect(120, 50, 60, 24)));
  description.controls.push_back(makePicture(2, "Picture1", pixelRect(10, 10, 30, 30), file, forms::ImageFormat::Bitmap));
  description.controls.push_back(makeControl(3, "Frame1", ControlKind::Frame, pixelRect(5, 5, 100, 70)));
  description.controls.push_back(makeLabel(4, "Label1", "Cliquez", pixelRect(120, 5, 70, 30)));
  QWidget* window = build(description, 3);
  ASSERT_NE(window, nullptr);
  RecordingEvents events;
  runInEventLoop(backend_, events, [&] {
    backend_.showWindow(3);
    // A failed assertion here leaves only the lambda, not the test; the comparison of the recorded
    // events after the loop still runs.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    // The points hit the picture box, the frame, the label, the bare window and the button, in
    // that order. `childAt` returns null on the bare window, so the click then goes to the window
    // itself.
    for (const QPoint at : {QPoint(25, 25), QPoint(60, 60), QPoint(150, 20), QPoint(190, 70), QPoint(150, 62)}) {
      QWidget* target = window->childAt(at) != nullptr ? window->childAt(at) : window;
      QTest::mouseClick(target, Qt::LeftButton, {}, target->mapFrom(window, at));
    }
    auto* button = window->findChild<QPushButton*>("Command1");
    EXPECT_TRUE(button->hasFocus());
    QTest::keyClick(button, Qt::Key_Space);
  });
  // One click comes from the mouse on the button and one from the space key. An event from any of
  // the other four points would make the list longer.
  const std::vector<Delivered> expected = {{Delivered::Kind::Click, 3, 1}, {Delivered::Kind::Click, 3, 1}};
  EXPECT_EQ(events.delivered, expected);
}

TEST_F(QtBackendTest, TimerTicksAtItsIntervalUntilStoppedOrItsWindowDestroyed) {
  WindowDescription description = makeWindow(false);
  description.controls.push_back(makeTimer(4, 20));
  ASSERT_NE(build(description, 2), nullptr);
  RecordingEvents events;
  runInEventLoop(backend_, events, [&] {
    EXPECT_TRUE(events.delivered.empty()) << "a timer ticks only once started";
    ASSERT_EQ(backend_.setTimer(2, 4, 20), kStatusOk);
    EXPECT_TRUE(QTest::qWaitFor([&] { return events.delivered.size() >= 3; }, 2000));
    ASSERT_EQ(backend_.setTimer(2, 4, 0), kStatusOk);
    // The count is taken straight after stopping, with no event processing between. The wait of
    // 100 ms that follows would leave room for about five ticks at 20 ms.
    const std::size_t whenStopped = events.delivered.size();
    QTest::qWait(100);
    EXPECT_EQ(events.delivered.size(), whenStopped) << "ticks after the timer stopped";
    ASSERT_EQ(backend_.setTimer(2, 4, 20), kStatusOk);
    EXPECT_TRUE(QTest::qWaitFor([&] { return events.delivered.size() > whenStopped; }, 2000));
    ASSERT_EQ(backend_.destroyWindow(2), kStatusOk);
    const std::size_t whenDestroyed = events.delivered.size();
    QTest::qWait(100);
    EXPECT_EQ(events.delivered.size(), whenDestroyed) << "ticks after the window was destroyed";
  });
  for (const Delivered& delivered : events.delivered) {
    EXPECT_EQ(delivered, (Delivered{Delivered::Kind::Tick, 2, 4}));
  }
}

TEST_F(QtBackendTest, CloseRequestGoesToTheRuntimeAndTheWindowStays) {
  QWidget* window = build(makeWindow(true), 7);
  ASSERT_NE(window, nullptr);
  RecordingEvents events;
  runInEventLoop(backend_, events, [&] {
    backend_.showWindow(7);
    // `close()` returns false when the close event is refused. The backend must only report the
    // request, leaving it to the receiver of the events to destroy the window; the recorder here
    // does not.
    EXPECT_FALSE(window->close());
    EXPECT_TRUE(window->isVisible());
  });
  const std::vector<Delivered> expected = {{Delivered::Kind::CloseRequest, 7, 0}};
  EXPECT_EQ(events.delivered, expected);
}

// A runtime stand-in that destroys the clicked window and opens the next one
// from inside the click, as the screens' handlers do.
class LeadOnEvents final : public forms::BackendEvents {
 public:
  // Both arguments are kept as references, so the backend and the description must outlive this
  // object.
  LeadOnEvents(QtBackend& backend, const WindowDescription& next) : backend_(backend), next_(next) {}
  void click(forms::WindowHandle window, forms::ControlIndex) override {
    // Runs while the clicked button is still handling its mouse event. The backend must forget the
    // window at once but may delete its widgets only after the click has returned.
    EXPECT_EQ(backend_.destroyWindow(window), kStatusOk);
    EXPECT_EQ(backend_.createWindow(window + 1, next_), kStatusOk);
    EXPECT_EQ(backend_.showWindow(window + 1), kStatusOk);
  }
  void tick(forms::WindowHandle, forms::ControlIndex) override {}
  void closeRequested(forms::WindowHandle window) override {
    backend_.destroyWindow(window);
    backend_.quit(0);
  }

 private:
  QtBackend& backend_;
  const WindowDescription& next_;
};

TEST_F(QtBackendTest, WindowDestroyedFromInsideItsOwnClickGoesAway) {
  WindowDescription description = makeWindow(false);
  description.controls.push_back(makeButton(1, "OK", pixelRect(10, 10, 60, 24)));
  description.controls.push_back(makeTimer(2, 10));
  QWidget* first = build(description, 1);
  ASSERT_NE(first, nullptr);
  // Turns null when the widget is deleted, so the test can watch for that without touching
  // `first`, which may dangle once the click is over.
  const QPointer<QWidget> watched(first);
  LeadOnEvents events(backend_, description);
  runInEventLoop(backend_, events, [&] {
    // Leaves a timer running in the first window, so that destroying it from the click also has to
    // deal with an active timer.
    backend_.setTimer(1, 2, 10);
    backend_.showWindow(1);
    QTest::mouseClick(first->findChild<QPushButton*>("Command1"), Qt::LeftButton);
    // `mouseClick` delivers the click before it returns, so the handler has already swapped the
    // windows. The old widget itself may live on until the wait below lets pending deletions run.
    EXPECT_EQ(backend_.windowWidget(1), nullptr);
    ASSERT_NE(backend_.windowWidget(2), nullptr);
    EXPECT_TRUE(backend_.windowWidget(2)->isVisible());
    EXPECT_TRUE(QTest::qWaitFor([&] { return watched.isNull(); }, 1000)) << "the first window is never deleted";
  });
}

TEST_F(QtBackendTest, QuitEndsTheEventLoopWithItsExitCode) {
  RecordingEvents events;
  // An exit code given before the loop starts must be kept and end the next run at once.
  backend_.quit(3);
  EXPECT_EQ(backend_.runEventLoop(events), 3) << "an end decided before the loop ran";
  EXPECT_EQ(runInEventLoop(backend_, events, [&] { backend_.quit(4); }), 4);
  // Without a call to `quit` the helper reports its own value. This also shows that the earlier
  // codes 3 and 4 do not linger into a later run.
  EXPECT_EQ(runInEventLoop(backend_, events, [] {}), testing::kBodyReturned);
}

}  // namespace
}  // namespace quastrum::qt
