// Form2, the instruction window: its one handler leads on to the draw.

#include <array>

#include "screens/chain.h"
#include "screens/screens.h"
#include "screens/stored_layouts.h"

namespace quastrum::screens {

namespace {

forms::Status Command2_Click(forms::Runtime& runtime, forms::Window& form) {
  return leadOn(runtime, form, "Form2");
}

constexpr std::array<forms::EventBinding, 1> kBindings = {{
    {1, "Command2", forms::EventKind::Click, &Command2_Click},
}};

}  // namespace

const forms::WindowClass& Form2() {
  static const forms::WindowClass windowClass{"Form2", kForm2ClassId, form2Layout(), kBindings};
  return windowClass;
}

}  // namespace quastrum::screens
