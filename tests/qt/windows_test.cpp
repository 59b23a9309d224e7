// The five windows built by the Qt backend from their embedded stored
// layouts, rendered off screen and checked pixel for pixel: what each
// picture box shows of its picture (decoded here, apart from the backend),
// what the stacking shows where controls overlap, where the window cuts a
// label off, whether every text has room in the chosen font, and that only
// the buttons answer a click.

#include <QApplication>
#include <QFont>
#include <QFontInfo>
#include <QFontMetrics>
#include <QMessageBox>
#include <QTimer>
#include <QImage>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "forms/cp1252.h"
#include "forms/layout_reader.h"
#include "forms/qt/qt_backend.h"
#include "forms/qt/text_font.h"
#include "forms/runtime.h"
#include "forms/text_wrap.h"
#include "qt_test_support.h"
#include "screens/screens.h"
#include "screens/stored_layouts.h"

namespace quastrum::qt {
namespace {

using forms::WindowDescription;
using forms::kStatusOk;
using testing::compareRegion;
using testing::grab;

using LayoutFn = std::span<const std::uint8_t> (*)();

struct StoredWindow {
  const char* name;
  LayoutFn layout;
};

constexpr std::array<StoredWindow, 5> kWindows = {{
    {"Form1", &screens::form1Layout},
    {"Form2", &screens::form2Layout},
    {"Form3", &screens::form3Layout},
    {"Form4", &screens::form4Layout},
    {"Form5", &screens::form5Layout},
}};

// Finds a layout by window name and gives null for a name that is not in kWindows. The fixture's
// open calls the result, so it must be given one of the names in the table.
LayoutFn layoutOf(std::string_view name) {
  for (const StoredWindow& window : kWindows) {
    if (name == window.name) return window.layout;
  }
  return nullptr;
}

QRgb backgroundOf(const QWidget* widget) { return widget->palette().color(QPalette::Window).rgb(); }

// A picture box's picture, decoded by the test itself from the stored bytes.
QImage storedPicture(const WindowDescription& description, std::string_view box) {
  const forms::ControlDescription* control = description.findControl(box);
  if (control == nullptr || !control->picture) return {};
  const std::span<const std::uint8_t> bytes = control->picture->bytes;
  // Bitmaps go through the test's own decoder, while any other format is read as JPEG by Qt. Both
  // end as RGB32, the format that grab returns. A missing control, or one without a picture, gives
  // a null image.
  if (control->picture->format == forms::ImageFormat::Bitmap) return testing::decodeBitmap8(bytes);
  return QImage::fromData(bytes.data(), static_cast<int>(bytes.size()), "JPEG").convertToFormat(QImage::Format_RGB32);
}

// What a box must show: its picture from the top-left corner, clipped, and
// the box's background where the picture does not reach.
std::function<QRgb(int, int)> boxShows(const QImage& picture, QRgb background) {
  // The picture and the colour are captured by value, so the returned function stays usable after
  // the arguments are gone. x and y count from the box's top-left corner. A null picture has width
  // 0, which makes every pixel background.
  return [picture, background](int x, int y) {
    return x < picture.width() && y < picture.height() ? picture.pixel(x, y) : background;
  };
}

// Holds one open window at a time. open fills description_ and window_, and control, indexOf and
// showOnly read them, so open has to succeed before any of these is called. Every window gets the
// same handle, which is why tests that loop over several windows destroy each one before opening
// the next.
class StoredWindowsTest : public ::testing::Test {
 protected:
  // Builds and shows the window from its embedded layout.
  QWidget* open(std::string_view name) {
    const LayoutFn layout = layoutOf(name);
    EXPECT_NE(layout, nullptr);
    forms::LayoutResult result = forms::readLayout(layout());
    EXPECT_TRUE(result.ok()) << (result.ok() ? "" : result.error().message());
    if (!result.ok()) return nullptr;
    // The description is kept for the life of the window because the tests later look up captions,
    // pictures and control indexes in it. The result is moved from here and must not be read
    // again.
    description_ = std::move(result).value();
    EXPECT_EQ(backend_.createWindow(kHandle, *description_), kStatusOk);
    EXPECT_EQ(backend_.showWindow(kHandle), kStatusOk);
    window_ = backend_.windowWidget(kHandle);
    return window_;
  }

  // Searches by object name in the current window only, since names such as Label1 recur from
  // window to window. Gives null when nothing matches. The length is passed along because a
  // string_view need not end in a zero byte.
  QWidget* control(std::string_view name) const {
    return window_->findChild<QWidget*>(QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size())));
  }

  // The name must exist in the open window's description, as the lookup is dereferenced unchecked.
  forms::ControlIndex indexOf(std::string_view name) const { return description_->findControl(name)->index; }

  // Leaves exactly one of the nine boxes of Form3 visible.
  void showOnly(std::string_view box) {
    // Sets all nine boxes, not just the wanted one, so the outcome does not depend on which box
    // was visible before the call.
    for (int k = 1; k <= 9; ++k) {
      const std::string name = "Picture" + std::to_string(k);
      ASSERT_EQ(backend_.setControlVisible(kHandle, indexOf(name), name == box), kStatusOk);
    }
  }

  static constexpr forms::WindowHandle kHandle = 1;
  QtBackend backend_;
  std::optional<WindowDescription> description_;
  QWidget* window_ = nullptr;
};

// ---------------------------------------------------------------------------
// The windows themselves

TEST_F(StoredWindowsTest, WindowsHaveTheirCaptionClientAreaAndControlBox) {
  const struct {
    const char* name;
    QRect client;
    bool controlBox;
  } cases[] = {
      {"Form1", {276, 248, 304, 105}, false}, {"Form2", {276, 248, 304, 105}, false},
      {"Form3", {276, 83, 306, 459}, false},  {"Form4", {276, 83, 328, 474}, false},
      {"Form5", {276, 248, 304, 105}, true},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.name);
    QWidget* window = open(test.name);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Solvendra"));
    EXPECT_EQ(window->geometry(), test.client);
    // Equal minimum and maximum sizes mean that the user cannot resize the window.
    EXPECT_EQ(window->minimumSize(), test.client.size());
    EXPECT_EQ(window->maximumSize(), test.client.size());
    // The grab has as many pixels as the client area, which the other tests rely on when they use
    // window coordinates directly as image coordinates.
    EXPECT_EQ(grab(window).size(), test.client.size());
    EXPECT_EQ(window->windowFlags().testFlag(Qt::WindowCloseButtonHint), test.controlBox);
    EXPECT_EQ(window->windowFlags().testFlag(Qt::WindowSystemMenuHint), test.controlBox);
    EXPECT_TRUE(window->windowFlags().testFlag(Qt::WindowTitleHint));
    EXPECT_FALSE(window->windowIcon().isNull());
    ASSERT_EQ(backend_.destroyWindow(kHandle), kStatusOk);
  }
}

// ---------------------------------------------------------------------------
// Room for the texts

TEST_F(StoredWindowsTest, TextsUseTheChosenFontAndShowWhereverTheirRoomAllows) {
  // The room each label's text has on screen: the width inside the client
  // area and the height that no control above it covers; and how many lines
  // the caption takes in the chosen font.
  const struct {
    // The figures follow from the stored rectangles. Form2's Label1 starts at x 16 in a client
    // area 304 wide, which leaves 304 - 16 = 288 of its 297 columns. It covers rows 8 to 32, but
    // Label2 starts at row 32, which leaves 24 rows.
    const char* window;
    const char* label;
    int visibleWidth;
    int visibleHeight;
    std::size_t lines;
  } cases[] = {
      {"Form1", "Label1", 257, 24, 1}, {"Form1", "Label2", 193, 25, 1}, {"Form2", "Label1", 288, 24, 1},
      {"Form2", "Label2", 185, 25, 2}, {"Form3", "Label2", 290, 16, 1}, {"Form4", "Label1", 97, 17, 1},
      {"Form4", "Label2", 281, 24, 2}, {"Form5", "Label1", 225, 65, 5}, {"Form5", "Label2", 288, 17, 1},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(std::string(test.window) + "." + test.label);
    ASSERT_NE(open(test.window), nullptr);
    QWidget* label = control(test.label);
    ASSERT_NE(label, nullptr);
    // QFontInfo describes the font that was really found, whereas label->font() only repeats the
    // request. A substitute font would change every width measured below.
    const QFontInfo face(label->font());
    EXPECT_EQ(face.family(), QString::fromLatin1(kFontFamily)) << "is the font's package installed?";
    EXPECT_EQ(face.pixelSize(), kFontPixelSize);

    const QFontMetrics metrics(label->font());
    forms::Advances advances{};
    // Builds the table that wrapText needs, one advance for each byte value. Each byte is
    // converted from code page 1252 on its own and the first UTF-16 unit of the result is
    // measured.
    for (int byte = 0; byte < 256; ++byte) {
      const char c = static_cast<char>(byte);
      const QString unit = QString::fromStdU16String(forms::cp1252ToUtf16(std::string_view(&c, 1)));
      advances[static_cast<std::size_t>(byte)] = metrics.horizontalAdvance(unit.at(0));
    }
    const std::string caption = *description_->findControl(test.label)->caption;
    // Lines are broken at the label's full width, even where part of the label lies outside the
    // window or under another control. Whether each resulting line stays within the visible part
    // is checked separately below.
    const std::vector<forms::TextLine> lines = forms::wrapText(caption, label->width(), advances);
    EXPECT_EQ(lines.size(), test.lines);
    // The tightest cases are two lines in 24 or 25 rows, which pass only with a line height of 12
    // pixels or less.
    EXPECT_LE(static_cast<int>(lines.size()) * metrics.height(), test.visibleHeight);
    for (const forms::TextLine& line : lines) {
      int visible = 0;
      int width = 0;
      for (std::size_t i = line.begin; i < line.begin + line.length; ++i) {
        width += advances[static_cast<unsigned char>(caption[i])];
        // Only a character other than a space moves the visible end, so trailing spaces may run
        // past the room. With advances of 7 for a letter and 3 for a space, "AB" followed by two
        // spaces has width 20 but visible 14.
        if (caption[i] != ' ') visible = width;
      }
      EXPECT_LE(visible, test.visibleWidth) << caption.substr(line.begin, line.length);
    }
    ASSERT_EQ(backend_.destroyWindow(kHandle), kStatusOk);
  }
}

// Compares each caption's width and height with the space inside the button's frame. Form5 is left
// out because it has no button, which the chain test checks.
TEST_F(StoredWindowsTest, ButtonCaptionsFitTheirButtons) {
  for (const char* name : {"Form1", "Form2", "Form3", "Form4"}) {
    SCOPED_TRACE(name);
    ASSERT_NE(open(name), nullptr);
    auto* button = window_->findChild<QPushButton*>();
    ASSERT_NE(button, nullptr);
    // The room the style leaves for the caption inside the button's frame.
    QStyleOptionButton option;
    option.initFrom(button);
    option.text = button->text();
    const QRect room = button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
    EXPECT_LE(QFontMetrics(button->font()).horizontalAdvance(button->text()), room.width());
    EXPECT_LE(QFontMetrics(button->font()).height(), room.height());
    ASSERT_EQ(backend_.destroyWindow(kHandle), kStatusOk);
  }
}

// Compares TextFont's advances, byte by byte, with those of a separately built font. A single
// TextFont serves all the texts in turn, so an advance remembered wrongly from an earlier caption
// shows up in a later one.
TEST(StoredWindowsText, EveryByteIsLaidOutAtTheAdvanceTheFontMetricsGiveIt) {
  // The font set up here, apart from the backend's, measures each character
  // alone: the advances that the line breaking has always used.
  QFont reference(QString::fromLatin1(kFontFamily));
  reference.setPixelSize(kFontPixelSize);
  reference.setKerning(false);
  reference.setHintingPreference(QFont::PreferFullHinting);
  const QFontMetrics metrics(reference);

  // Every caption of the five windows through one font, as the program
  // measures them, so that a byte met again comes from an earlier text;
  // then every byte of code page 1252, the control characters included.
  std::vector<std::string> texts;
  for (const StoredWindow& window : kWindows) {
    forms::LayoutResult result = forms::readLayout(window.layout());
    ASSERT_TRUE(result.ok()) << window.name;
    const WindowDescription description = std::move(result).value();
    if (description.caption) texts.push_back(*description.caption);
    for (const forms::ControlDescription& control : description.controls) {
      if (control.caption) texts.push_back(*control.caption);
    }
  }
  std::string everyByte;
  // The text starts with a zero byte, which std::string holds like any other. Values from 128 up
  // may become negative as char, which is why the advances are indexed through unsigned char
  // below.
  for (int byte = 0; byte < 256; ++byte) everyByte += static_cast<char>(byte);
  texts.push_back(everyByte);

  TextFont textFont;
  for (const std::string& text : texts) {
    SCOPED_TRACE(forms::cp1252ToUtf8(text));
    // The table is checked only for the bytes of the text just passed in, before the next call to
    // advancesOf.
    const forms::Advances& advances = textFont.advancesOf(text);
    for (const char c : text) {
      const QString unit = QString::fromStdU16String(forms::cp1252ToUtf16(std::string_view(&c, 1)));
      EXPECT_EQ(advances[static_cast<unsigned char>(c)], metrics.horizontalAdvance(unit.at(0)))
          << "byte " << int(static_cast<unsigned char>(c));
    }
  }
}

// ---------------------------------------------------------------------------
// Overlaps and cuts

TEST_F(StoredWindowsTest, UpperLabelIsDrawnOverTheLowerWhereTheyShareARow) {
  const struct {
    const char* window;
    int overlapLeft;  // window x where Label2 starts
    int overlapWidth;
  } cases[] = {{"Form1", 64, 193}, {"Form2", 72, 185}};
  for (const auto& test : cases) {
    SCOPED_TRACE(test.window);
    ASSERT_NE(open(test.window), nullptr);
    const QImage shown = grab(window_);
    // Each label is also grabbed alone, without the sibling that overlaps it. These images say
    // what either label would show in the shared row, so the comparison with the whole window
    // tells which of them lies on top.
    const QImage upper = grab(control("Label2"));
    const QImage lower = grab(control("Label1"));
    const int lowerLeft = control("Label1")->x();
    // Row 32 of the window is Label2's first row and Label1's last.
    EXPECT_EQ(compareRegion(shown, QRect(test.overlapLeft, 32, test.overlapWidth, 1),
                            [&](int x, int) { return upper.pixel(x, 0); }),
              "");
    // Label1 may reach past the client area, and only the part inside can be compared. In Form2
    // this is min(297, 304 - 16) = 288 columns. The 24 rows from 8 to 31 end just above the shared
    // row.
    const int lowerShown = std::min(lower.width(), window_->width() - lowerLeft);
    EXPECT_EQ(compareRegion(shown, QRect(lowerLeft, 8, lowerShown, 24),
                            [&](int x, int y) { return lower.pixel(x, y); }),
              "");
    ASSERT_EQ(backend_.destroyWindow(kHandle), kStatusOk);
  }
}

// Checks that a label wider than the window keeps its stored rectangle and is merely clipped. The
// label's own grab has the full stored width, and its left part must match what the window shows.
TEST_F(StoredWindowsTest, LabelsPastTheClientEdgeAreCutThereNotMovedOrNarrowed) {
  const struct {
    const char* window;
    const char* label;
    QRect stored;
    int shownHeight;  // rows that nothing above the label covers
  } cases[] = {
      {"Form2", "Label1", {16, 8, 297, 25}, 24},
      {"Form3", "Label2", {16, 8, 305, 25}, 16},
      {"Form5", "Label2", {16, 88, 289, 17}, 17},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(std::string(test.window) + "." + test.label);
    QWidget* window = open(test.window);
    ASSERT_NE(window, nullptr);
    QWidget* label = control(test.label);
    EXPECT_EQ(label->geometry(), test.stored);
    // QRect::right() is the last column inside the rectangle. Form5's Label2 is the closest case:
    // 16 + 289 - 1 = 304, one column beyond the window's last, 303.
    ASSERT_GT(label->geometry().right(), window->width() - 1) << "the label must reach past the client area";
    const QImage shown = grab(window);
    const QImage own = grab(label);
    EXPECT_EQ(own.width(), test.stored.width());
    EXPECT_EQ(compareRegion(shown, QRect(test.stored.left(), test.stored.top(), window->width() - test.stored.left(),
                                         test.shownHeight),
                            [&](int x, int y) { return own.pixel(x, y); }),
              "");
    ASSERT_EQ(backend_.destroyWindow(kHandle), kStatusOk);
  }
}

// The overlaps are the rows shared by a label and the frame above it. In Form3 the label covers
// rows 8 to 32 and the overlap starts at row 24, giving 9 rows. In Form4 it stops after row 71,
// because Picture1 starts at 72 and would hide the frame.
TEST_F(StoredWindowsTest, FramesAreDrawnOverTheLabelsTheyReachInto) {
  const struct {
    const char* window;
    QRect overlap;  // in window pixels
  } cases[] = {
      {"Form3", {16, 24, 281, 9}},   // top 360 to 495 twips, left 240 to 4455
      {"Form4", {24, 56, 281, 16}},  // top 840 to 1080 twips; the next row is under Picture1
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.window);
    ASSERT_NE(open(test.window), nullptr);
    QWidget* frame = control("Frame1");
    const QImage shown = grab(window_);
    const QImage own = grab(frame);
    // The overlap is given in window pixels but own starts at the frame's corner, so the frame's
    // position is subtracted before its pixels are read.
    const QPoint origin = test.overlap.topLeft() - frame->pos();
    EXPECT_EQ(compareRegion(shown, test.overlap, [&](int x, int y) { return own.pixel(origin.x() + x, origin.y() + y); }),
              "");
    ASSERT_EQ(backend_.destroyWindow(kHandle), kStatusOk);
  }
}

// ---------------------------------------------------------------------------
// Pictures

TEST_F(StoredWindowsTest, AtOpenOnlyPicture1ShowsOverTheFrame) {
  ASSERT_NE(open("Form3"), nullptr);
  const QImage picture = storedPicture(*description_, "Picture1");
  ASSERT_EQ(picture.size(), QSize(281, 351));
  QWidget* box = control("Picture1");
  const QRect boxRect = box->geometry();
  ASSERT_EQ(boxRect, QRect(16, 48, 273, 353));
  QWidget* frame = control("Frame1");
  const QImage frameOwn = grab(frame);
  const QImage shown = grab(window_);
  const auto expected = boxShows(picture, backgroundOf(box));
  // Over the frame's whole rectangle: Picture1 where its box lies (its 8
  // rightmost columns cut, 2 rows of background below), the frame elsewhere.
  EXPECT_EQ(compareRegion(shown, frame->geometry(),
                          [&](int x, int y) {
                            // Three coordinate systems meet here: x and y count from the frame's
                            // corner, at is the same point in the window, and subtracting the
                            // box's corner gives the point in the picture.
                            const QPoint at = frame->pos() + QPoint(x, y);
                            return boxRect.contains(at) ? expected(at.x() - boxRect.x(), at.y() - boxRect.y())
                                                        : frameOwn.pixel(x, y);
                          }),
            "");
  // Checks the strip again without going through boxShows. The picture's 351 rows end at window
  // row 48 + 351 = 399, so rows 399 and 400 must be plain background.
  EXPECT_EQ(compareRegion(shown, QRect(16, 48 + 351, 273, 2), [&](int, int) { return backgroundOf(box); }), "");
}

TEST_F(StoredWindowsTest, EachPictureOfTheCycleShowsInItsBoxClippedOrWithStrips) {
  // The box minus the image, in pixels: negative figures are columns or rows
  // cut off, positive ones the width of the background strip.
  const struct {
    const char* box;
    int moreColumns;
    int moreRows;
  } cases[] = {
      {"Picture1", -8, 2}, {"Picture2", -2, 2}, {"Picture3", -2, 2}, {"Picture4", 3, 2}, {"Picture5", 4, -1},
      {"Picture6", 5, -2}, {"Picture7", 2, -1}, {"Picture8", 5, 5},  {"Picture9", -3, -2},
  };
  ASSERT_NE(open("Form3"), nullptr);
  QWidget* frame = control("Frame1");
  // One grab of the frame serves all nine turns, since only the boxes' visibility changes between
  // them.
  const QImage frameOwn = grab(frame);
  for (const auto& test : cases) {
    SCOPED_TRACE(test.box);
    showOnly(test.box);
    const QImage picture = storedPicture(*description_, test.box);
    ASSERT_FALSE(picture.isNull());
    QWidget* box = control(test.box);
    const QRect boxRect = box->geometry();
    // For Picture1 the box is 273 by 353 and the image 281 by 351, which gives -8 columns and 2
    // rows.
    EXPECT_EQ(boxRect.width() - picture.width(), test.moreColumns);
    EXPECT_EQ(boxRect.height() - picture.height(), test.moreRows);
    const auto expected = boxShows(picture, backgroundOf(box));
    const QImage shown = grab(window_);
    // The comparison covers the whole frame, not just the box, so a box left visible from an
    // earlier turn is noticed wherever it sticks out of the current one.
    EXPECT_EQ(compareRegion(shown, frame->geometry(),
                            [&](int x, int y) {
                              const QPoint at = frame->pos() + QPoint(x, y);
                              return boxRect.contains(at) ? expected(at.x() - boxRect.x(), at.y() - boxRect.y())
                                                          : frameOwn.pixel(x, y);
                            }),
              "");
  }
}

// The box is 281 by 353 and the picture 278 by 400, so 3 columns of background remain on the right
// and the picture's lowest 47 rows are cut off.
TEST_F(StoredWindowsTest, ResultPictureShowsItsFullWidthAndTopRowsWithAStripBeside) {
  ASSERT_NE(open("Form4"), nullptr);
  const QImage picture = storedPicture(*description_, "Picture1");
  ASSERT_EQ(picture.size(), QSize(278, 400));
  QWidget* box = control("Picture1");
  ASSERT_EQ(box->geometry(), QRect(24, 72, 281, 353));
  const QImage shown = grab(window_);
  EXPECT_EQ(compareRegion(shown, box->geometry(), boxShows(picture, backgroundOf(box))), "");
  // Columns 278 to 280 of the box hold no picture.
  EXPECT_EQ(compareRegion(shown, QRect(24 + 278, 72, 3, 353), [&](int, int) { return backgroundOf(box); }), "");
}

// The picture has 52 rows and the box 49, so picture rows 49 to 51 are cut. The box's last row
// must therefore show picture row 48, not the white row 51.
TEST_F(StoredWindowsTest, ClosingPictureShowsItsWhiteRightColumnButNotItsWhiteBottomRow) {
  ASSERT_NE(open("Form5"), nullptr);
  const QImage picture = storedPicture(*description_, "Picture1");
  ASSERT_EQ(picture.size(), QSize(49, 52));
  QWidget* box = control("Picture1");
  ASSERT_EQ(box->geometry(), QRect(8, 8, 49, 49));
  const QImage shown = grab(window_);
  EXPECT_EQ(compareRegion(shown, box->geometry(), boxShows(picture, backgroundOf(box))), "");
  const QRgb white = qRgb(255, 255, 255);
  ASSERT_EQ(picture.pixel(10, 51) | 0xFF000000u, white) << "the picture's bottom row is white";
  EXPECT_EQ(shown.pixel(8 + 48, 8 + 10) | 0xFF000000u, white) << "the right column shows";
  // The loop stops before column 48, the white right column, which is white in this row too.
  for (int x = 0; x < 48; ++x) {
    EXPECT_NE(shown.pixel(8 + x, 8 + 48) | 0xFF000000u, white) << "column " << x << " of the box's last row";
  }
}

// ---------------------------------------------------------------------------
// The chain, through the runtime, with the mouse

TEST(StoredWindowsChain, OnlyTheButtonsLeadOnAndClosingForm5EndsTheProgram) {
  QtBackend backend;
  forms::Runtime runtime(backend, screens::project());
  ASSERT_TRUE(runtime.launch());
  const std::array<const char*, 5> chain = {"Form1", "Form2", "Form3", "Form4", "Form5"};
  // The assertions inside return from the lambda only. The loop then ends with kBodyReturned, so
  // the check for code 0 below also fails when the chain stops early.
  const int code = testing::runInEventLoop(backend, runtime.events(), [&] {
    for (std::size_t step = 0; step < chain.size(); ++step) {
      SCOPED_TRACE(chain[step]);
      forms::Window* form = runtime.instanceSlot(chain[step]);
      ASSERT_NE(form, nullptr);
      ASSERT_TRUE(form->loaded());
      QWidget* window = backend.windowWidget(form->handle());
      ASSERT_NE(window, nullptr);
      // The mouse events need a window that is on screen, and each turn of the chain looks at a
      // window that the previous click has only just opened.
      ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
      // A click in the middle of every label, frame and picture box, and
      // beside the controls, changes nothing.
      for (QWidget* child : window->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        // Hidden children are skipped because a user could not click them, such as the boxes of
        // Form3 that are not yet shown.
        if (qobject_cast<QPushButton*>(child) != nullptr || !child->isVisible()) continue;
        QTest::mouseClick(child, Qt::LeftButton, {}, child->rect().center());
        ASSERT_TRUE(form->loaded()) << "a click on " << child->objectName().toStdString() << " unloaded the window";
        ASSERT_EQ(runtime.loadedCount(), 1);
      }
      QTest::mouseClick(window, Qt::LeftButton, {}, QPoint(2, window->height() - 2));
      ASSERT_EQ(runtime.loadedCount(), 1);
      auto* button = window->findChild<QPushButton*>();
      if (step + 1 < chain.size()) {
        ASSERT_NE(button, nullptr);
        // The click is handled before mouseClick returns, so the next lines can test at once that
        // this form is unloaded and its successor loaded. The next turn fetches its own window
        // instead of reusing this one.
        QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
        EXPECT_FALSE(form->loaded());
        ASSERT_NE(runtime.instanceSlot(chain[step + 1]), nullptr);
        EXPECT_TRUE(runtime.instanceSlot(chain[step + 1])->loaded());
      } else {
        EXPECT_EQ(button, nullptr);
        // The last window has no button, so closing it is the way out. It must end the runtime,
        // which gives the loop its exit code of 0 before the quit that follows body.
        window->close();
        EXPECT_TRUE(runtime.ended());
      }
    }
  });
  EXPECT_EQ(code, 0);
  EXPECT_EQ(runtime.exitCode(), 0);
  EXPECT_EQ(runtime.loadedCount(), 0);
}

// Drives Form3's cycle by calling the tick event directly. No event loop runs, so the real timer
// cannot slip in a tick between two grabs, and each image differs from the one before by exactly
// one step.
TEST(StoredWindowsCycle, TickChangesOnlyTheBoxesThatChangeAndNineTicksComeBackRound) {
  QtBackend backend;
  forms::Runtime runtime(backend, screens::project());
  forms::Window& form3 = runtime.createOnFirstUse("Form3");
  ASSERT_EQ(runtime.show(form3).status(), kStatusOk);
  QWidget* window = backend.windowWidget(form3.handle());
  ASSERT_NE(window, nullptr);
  const auto boxRect = [&](int k) {
    return window->findChild<QWidget*>(QStringLiteral("Picture%1").arg(k))->geometry();
  };
  const QImage atOpen = grab(window);
  QImage before = atOpen;
  for (int step = 1; step <= 9; ++step) {
    SCOPED_TRACE("tick " + std::to_string(step));
    runtime.events().tick(form3.handle(), form3.description()->findControl("Timer1")->index);
    const QImage after = grab(window);
    const int hidden = step;
    // The cycle wraps after nine: step 1 hides box 1 and shows 2, while step 9 hides box 9 and
    // shows 9 % 9 + 1 = 1.
    const int shownNow = step % 9 + 1;
    const QRect changed = boxRect(hidden).united(boxRect(shownNow));
    // Inside changed the expected pixel is taken from after itself and so always matches. This
    // comparison is only about the pixels outside, which must be as they were before the tick. The
    // new box's content is compared with its picture below.
    EXPECT_EQ(compareRegion(after, QRect(QPoint(0, 0), after.size()),
                            [&](int x, int y) { return changed.contains(x, y) ? after.pixel(x, y) : before.pixel(x, y); }),
              "");
    const QImage picture = storedPicture(*form3.description(), "Picture" + std::to_string(shownNow));
    QWidget* box = window->findChild<QWidget*>(QStringLiteral("Picture%1").arg(shownNow));
    EXPECT_EQ(compareRegion(after, box->geometry(), boxShows(picture, backgroundOf(box))), "");
    before = after;
  }
  // After the ninth tick Picture1 is visible again, so the last grab must equal the one taken at
  // opening in every pixel.
  EXPECT_EQ(compareRegion(before, QRect(QPoint(0, 0), before.size()), [&](int x, int y) { return atOpen.pixel(x, y); }),
            "");
}

// A window class whose stored layout names another class: loading it is a
// run-time error, which the user sees in a message box and on standard error.
TEST(StoredWindowsError, RunTimeErrorShowsAMessageBoxAndEndsTheProgramWithNonZeroCode) {
  // Pairs Form1's name and layout with Form2's class id, so the id in the layout cannot match the
  // class.
  const std::array<forms::WindowClass, 1> project = {{{"Form1", screens::kForm2ClassId, screens::form1Layout(), {}}}};
  QtBackend backend;
  forms::Runtime runtime(backend, project);
  QString shownText;
  // The message box is modal: answer it once it shows.
  QTimer answer;
  // start() blocks while the box is open, so the answer has to come from a timer that is already
  // running. It looks every 20 milliseconds and does nothing until a message box is the active
  // modal widget.
  QObject::connect(&answer, &QTimer::timeout, [&] {
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
      shownText = box->text();
      box->accept();
    }
  });
  answer.start(20);
  ::testing::internal::CaptureStderr();
  const int code = runtime.start();
  const std::string stderrText = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(code, 0);
  EXPECT_NE(shownText.indexOf(QStringLiteral("Form1")), -1) << shownText.toStdString();
  // The whole text of the box must appear on standard error, though other output may surround it.
  EXPECT_NE(stderrText.find(shownText.toStdString()), std::string::npos) << stderrText;
  EXPECT_EQ(runtime.loadedCount(), 0);
}

}  // namespace
}  // namespace quastrum::qt
