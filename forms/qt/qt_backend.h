#pragma once

// The forms backend on Qt 6 Widgets: one top-level widget per loaded window,
// its controls as child widgets in stacking order, a Qt timer per timer
// control, and the application's event loop. It translates between the
// runtime and Qt and decides nothing of the program's logic.

#include <cstdint>
#include <memory>
#include <string>

#include "forms/backend.h"

class QWidget;

namespace quastrum::qt {

// The face and pixel size of every text. A pixel size, unlike a point size,
// keeps the texts in the rooms the layouts give them whatever dots per inch
// the screen reports.
inline constexpr const char* kFontFamily = "Liberation Sans";
inline constexpr int kFontPixelSize = 11;

class QtBackend final : public forms::Backend {
 public:
  // Needs the QApplication to exist already and to outlive the backend.
  QtBackend();
  ~QtBackend() override;
  QtBackend(const QtBackend&) = delete;
  QtBackend& operator=(const QtBackend&) = delete;

  // The top-level widget of a loaded window, or nullptr; for tests and tools
  // that look at what the window shows.
  QWidget* windowWidget(forms::WindowHandle window) const;

  // forms::Backend
  forms::Status createWindow(forms::WindowHandle window, const forms::WindowDescription& description) override;
  forms::Status showWindow(forms::WindowHandle window) override;
  forms::Status destroyWindow(forms::WindowHandle window) override;
  forms::Status setControlVisible(forms::WindowHandle window, forms::ControlIndex control, bool visible) override;
  forms::Status controlVisible(forms::WindowHandle window, forms::ControlIndex control, bool& visible) override;
  forms::Status setTimer(forms::WindowHandle window, forms::ControlIndex timer, std::uint32_t intervalMs) override;
  int runEventLoop(forms::BackendEvents& events) override;
  void quit(int exitCode) override;
  void reportError(const std::string& title, const std::string& message) override;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace quastrum::qt
