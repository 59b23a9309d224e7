#pragma once

// The Win32 backend: native windows and controls made from window
// descriptions, drawn with GDI, pictures decoded by the Windows Imaging
// Component. It pulls in no Windows header; native handles stay in the .cpp.

#include <memory>
#include <string>

#include "forms/backend.h"

namespace quastrum::win32 {

class Win32Backend final : public forms::Backend {
 public:
  // `instance` is the program's module handle (HINSTANCE), where the window
  // classes are registered and the icon resource is found. The backend
  // initialises COM on this thread itself, when it decodes the first JPEG.
  explicit Win32Backend(void* instance);
  ~Win32Backend() override;
  Win32Backend(const Win32Backend&) = delete;
  Win32Backend& operator=(const Win32Backend&) = delete;

  forms::Status createWindow(forms::WindowHandle window, const forms::WindowDescription& description) override;
  forms::Status showWindow(forms::WindowHandle window) override;
  forms::Status destroyWindow(forms::WindowHandle window) override;
  forms::Status setControlVisible(forms::WindowHandle window, forms::ControlIndex control, bool visible) override;
  forms::Status controlVisible(forms::WindowHandle window, forms::ControlIndex control, bool& visible) override;
  forms::Status setTimer(forms::WindowHandle window, forms::ControlIndex timer, std::uint32_t intervalMs) override;
  int runEventLoop(forms::BackendEvents& events) override;
  void quit(int exitCode) override;
  void reportError(const std::string& title, const std::string& message) override;

  struct State;

 private:
  std::unique_ptr<State> state_;
};

}  // namespace quastrum::win32
