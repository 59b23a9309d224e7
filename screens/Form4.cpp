// Form4, the result window: "Exit" leads on to the closing window.

#include <array>

#include "screens/chain.h"
#include "screens/screens.h"
#include "screens/stored_layouts.h"

namespace quastrum::screens {

namespace {

forms::Status Command1_Click(forms::Runtime& runtime, forms::Window& form) {
  return leadOn(runtime, form, "Form4");
}

constexpr std::array<forms::EventBinding, 1> kBindings = {{
    {1, "Command1", forms::EventKind::Click, &Command1_Click},
}};

}  // namespace

const forms::WindowClass& Form4() {
  static const forms::WindowClass windowClass{"Form4", kForm4ClassId, form4Layout(), kBindings};
  return windowClass;
}

}  // namespace quastrum::screens
