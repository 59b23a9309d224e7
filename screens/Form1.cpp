// Form1, the welcome window: its one handler leads on to the instructions.

#include <array>

#include "screens/chain.h"
#include "screens/screens.h"
#include "screens/stored_layouts.h"

namespace quastrum::screens {

namespace {

forms::Status Command1_Click(forms::Runtime& runtime, forms::Window& form) {
  return leadOn(runtime, form, "Form1");
}

constexpr std::array<forms::EventBinding, 1> kBindings = {{
    {1, "Command1", forms::EventKind::Click, &Command1_Click},
}};

}  // namespace

const forms::WindowClass& Form1() {
  static const forms::WindowClass windowClass{"Form1", kForm1ClassId, form1Layout(), kBindings};
  return windowClass;
}

}  // namespace quastrum::screens
