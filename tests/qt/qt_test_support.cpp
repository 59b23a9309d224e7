/*
 * Runs test code inside the backend's event loop, and turns widgets and stored bitmaps into images
 * that can be compared pixel by pixel. grab and decodeBitmap8 both return RGB32 images, one of
 * what was drawn and one of what the file holds, and compareRegion matches such an image against a
 * function from region coordinates to colour. Failure comes back as data, a null image or a
 * non-empty text, so the caller has to check the result itself.
 */
#include "qt_test_support.h"

#include <QColor>
#include <QPixmap>
#include <QTimer>
#include <QWidget>

#include <sstream>

namespace quastrum::qt::testing {

int runInEventLoop(forms::Backend& backend, forms::BackendEvents& events, const std::function<void()>& body) {
  // The timer is queued before the loop starts, so body runs inside it. The quit follows even when
  // body has ended the loop already, and the code given first must then win: the chain test
  // expects 0, not kBodyReturned.
  QTimer::singleShot(0, [&backend, &body] {
    body();
    backend.quit(kBodyReturned);
  });
  return backend.runEventLoop(events);
}

QImage grab(QWidget* widget) {
  QPixmap pixmap = widget->grab();
  QImage image = pixmap.toImage().convertToFormat(QImage::Format_RGB32);
  image.setDevicePixelRatio(1.0);
  return image;
}

namespace {

// A reading of its own, like the decoder it serves: the expected pixels
// share no code with the program, neither the reader's nor the toolkit's.
std::uint32_t readLe(std::span<const std::uint8_t> bytes, std::size_t at, int width) {
  std::uint32_t value = 0;
  for (int i = width - 1; i >= 0; --i) value = (value << 8) | bytes[at + static_cast<std::size_t>(i)];
  return value;
}

}  // namespace

QImage decodeBitmap8(std::span<const std::uint8_t> file) {
  if (file.size() < 54 || file[0] != 'B' || file[1] != 'M') return {};
  const std::uint32_t pixelsAt = readLe(file, 10, 4);
  const std::uint32_t headerSize = readLe(file, 14, 4);
  const auto width = static_cast<std::int32_t>(readLe(file, 18, 4));
  const auto height = static_cast<std::int32_t>(readLe(file, 22, 4));
  if (readLe(file, 28, 2) != 8 || readLe(file, 30, 4) != 0 || width <= 0 || height <= 0) return {};
  const std::size_t paletteAt = 14 + std::size_t{headerSize};
  if (pixelsAt < paletteAt) return {};
  // The palette's size comes from the gap before the pixels: with a 40-byte header and pixels at
  // 1078, (1078 - 54) / 4 gives 256 entries.
  const std::size_t entries = (pixelsAt - paletteAt) / 4;
  // Stored rows are padded to a multiple of four bytes, so a width of 49 takes 52.
  const std::size_t rowLength = (static_cast<std::size_t>(width) + 3) / 4 * 4;
  if (pixelsAt + rowLength * static_cast<std::size_t>(height) > file.size()) return {};
  QImage image(width, height, QImage::Format_RGB32);
  for (int y = 0; y < height; ++y) {
    const std::size_t row = pixelsAt + rowLength * static_cast<std::size_t>(height - 1 - y);
    for (int x = 0; x < width; ++x) {
      const std::size_t index = file[row + static_cast<std::size_t>(x)];
      if (index >= entries) return {};
      const std::size_t entry = paletteAt + 4 * index;
      image.setPixel(x, y, qRgb(file[entry + 2], file[entry + 1], file[entry]));
    }
  }
  return image;
}

std::string compareRegion(const QImage& actual, const QRect& region, const std::function<QRgb(int x, int y)>& expected) {
  int differing = 0;
  std::ostringstream first;
  for (int y = 0; y < region.height(); ++y) {
    for (int x = 0; x < region.width(); ++x) {
      const QPoint at = region.topLeft() + QPoint(x, y);
      // A point outside the image reads as 0, which never equals want because want has its alpha
      // bits set, so a region reaching past the image counts as differing there.
      const QRgb got = actual.valid(at) ? (actual.pixel(at) | 0xFF000000u) : 0;
      const QRgb want = expected(x, y) | 0xFF000000u;
      if (got == want) continue;
      if (differing++ == 0) {
        first << "first at (" << x << ", " << y << ") of the region, (" << at.x() << ", " << at.y()
              << ") of the image: got " << QColor(got).name().toStdString() << ", expected "
              << QColor(want).name().toStdString();
      }
    }
  }
  if (differing == 0) return {};
  return std::to_string(differing) + " pixels differ; " + first.str();
}

forms::TwipsRect pixelRect(int left, int top, int width, int height) {
  constexpr int k = forms::kTwipsPerPixel;
  return {left * k, top * k, width * k, height * k};
}

forms::ControlDescription makeControl(std::uint8_t index, std::string name, forms::ControlKind kind,
                                      forms::TwipsRect rect) {
  forms::ControlDescription control;
  control.index = index;
  control.name = std::move(name);
  control.kind = kind;
  if (kind != forms::ControlKind::Timer) control.rect = rect;
  return control;
}

}  // namespace quastrum::qt::testing
