// Start-up of Quastrum.exe: the five window classes on the Win32 backend.

#include <windows.h>

#include "forms/runtime.h"
#include "forms/win32/win32_backend.h"
#include "screens/screens.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  // The windows are laid out in pixels at 96 dpi and their pictures are drawn
  // one image pixel to one screen pixel; the system must not stretch them.
  SetProcessDPIAware();
  quastrum::win32::Win32Backend backend(instance);
  quastrum::forms::Runtime runtime(backend, quastrum::screens::project());
  return runtime.start();
}
