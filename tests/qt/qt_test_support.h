#pragma once

// Helpers for the Qt backend's tests: a recorder of delivered events, a way
// to run code inside the backend's event loop, window grabs, a decoder of
// the stored bitmaps that owns nothing of Qt's, and pixel comparisons.

#include <QImage>
#include <QRect>
#include <QRgb>

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "forms/backend.h"
#include "forms/layout.h"

class QWidget;

namespace quastrum::qt::testing {

struct Delivered {
  enum class Kind { Click, Tick, CloseRequest };
  Kind kind;
  forms::WindowHandle window;
  forms::ControlIndex control;
  friend bool operator==(const Delivered&, const Delivered&) = default;
};

class RecordingEvents final : public forms::BackendEvents {
 public:
  std::vector<Delivered> delivered;
  void click(forms::WindowHandle window, forms::ControlIndex control) override {
    delivered.push_back({Delivered::Kind::Click, window, control});
  }
  void tick(forms::WindowHandle window, forms::ControlIndex timer) override {
    delivered.push_back({Delivered::Kind::Tick, window, timer});
  }
  void closeRequested(forms::WindowHandle window) override {
    delivered.push_back({Delivered::Kind::CloseRequest, window, 0});
  }
};

// The exit code runInEventLoop ends the loop with when `body` did not end it.
inline constexpr int kBodyReturned = 77;

// Runs the backend's event loop with `body` as its first event, then ends it.
// Returns the loop's exit code.
int runInEventLoop(forms::Backend& backend, forms::BackendEvents& events, const std::function<void()>& body);

// What the widget shows, at one device pixel per pixel, as 32-bit RGB.
QImage grab(QWidget* widget);

// Decodes an 8-bit uncompressed Windows bitmap (bottom row stored first),
// independently of the toolkit's decoder. A null image if the file is not one.
QImage decodeBitmap8(std::span<const std::uint8_t> file);

// Compares every pixel of `region` in `actual` with `expected(x, y)`, where x
// and y count from the region's top-left corner. Empty when all match;
// otherwise the number of differing pixels and the first of them.
std::string compareRegion(const QImage& actual, const QRect& region, const std::function<QRgb(int x, int y)>& expected);

// Pixels to stored twips, for descriptions written by hand.
forms::TwipsRect pixelRect(int left, int top, int width, int height);

forms::ControlDescription makeControl(std::uint8_t index, std::string name, forms::ControlKind kind,
                                      forms::TwipsRect rect);

}  // namespace quastrum::qt::testing
