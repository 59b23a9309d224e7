// Quastrum's chain with a broken stored layout for Form2, on the Win32
// backend: the click on Form1's button must end in the run-time error box
// and a non-zero exit code. The end-to-end driver runs it beside the program.

#include <windows.h>

#include <array>

#include "forms/runtime.h"
#include "forms/win32/win32_backend.h"
#include "screens/screens.h"
#include "screens/stored_layouts.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  SetProcessDPIAware();
  namespace screens = quastrum::screens;
  const quastrum::forms::WindowClass& form2 = screens::Form2();
  // Half a layout: the reader stops at a block cut short.
  const auto brokenLayout = form2.layout.first(form2.layout.size() / 2);
  const std::array<quastrum::forms::WindowClass, 5> project = {
      screens::Form1(),
      quastrum::forms::WindowClass{form2.name, form2.classId, brokenLayout, form2.bindings},
      screens::Form3(),
      screens::Form4(),
      screens::Form5(),
  };
  quastrum::win32::Win32Backend backend(instance);
  quastrum::forms::Runtime runtime(backend, project);
  return runtime.start();
}
