// Form3, the draw: nine picture boxes shown one at a time, one step a tick,
// until "STOP" leads on to the result.

#include <array>
#include <cstdint>
#include <string_view>

#include "screens/chain.h"
#include "screens/screens.h"
#include "screens/stored_layouts.h"

namespace quastrum::screens {

namespace {

using forms::ControlRef;
using forms::Hold;
using forms::Runtime;
using forms::Status;
using forms::Truth;
using forms::Window;

// The cycle order, fixed by name; it is not the stacking order.
constexpr std::array<std::string_view, 9> kCycle = {
    "Picture1", "Picture2", "Picture3", "Picture4", "Picture5",
    "Picture6", "Picture7", "Picture8", "Picture9",
};

constexpr std::int32_t kTickMilliseconds = 50;

Status Form_Load(Runtime& runtime, Window& form) {
  const Hold hold(form);
  const ControlRef timer = runtime.control(form, "Timer1");
  runtime.test(runtime.setInterval(timer, kTickMilliseconds), timer, "Interval (set)");
  return forms::kStatusOk;
}

// The nine visible flags are the cycle's whole state: each tick finds the
// visible box anew, hides it and shows its successor. Every reference serves
// one read or one set.
Status Timer1_Timer(Runtime& runtime, Window& form) {
  const Hold hold(form);
  for (std::size_t k = 0; k < kCycle.size(); ++k) {
    Truth flag = forms::kFalse;
    {
      const ControlRef box = runtime.control(form, kCycle[k]);
      runtime.test(runtime.visible(box, flag), box, "Visible (get)");
    }
    if (flag != forms::kTrue) continue;
    {
      const ControlRef box = runtime.control(form, kCycle[k]);
      runtime.test(runtime.setVisible(box, forms::kFalse), box, "Visible (set)");
    }
    {
      const ControlRef successor = runtime.control(form, kCycle[(k + 1) % kCycle.size()]);
      runtime.test(runtime.setVisible(successor, forms::kTrue), successor, "Visible (set)");
    }
    break;
  }
  return forms::kStatusOk;
}

Status Command1_Click(Runtime& runtime, Window& form) { return leadOn(runtime, form, "Form3"); }

constexpr std::array<forms::EventBinding, 3> kBindings = {{
    {0, "Form", forms::EventKind::Load, &Form_Load},
    {10, "Timer1", forms::EventKind::Timer, &Timer1_Timer},
    {11, "Command1", forms::EventKind::Click, &Command1_Click},
}};

}  // namespace

const forms::WindowClass& Form3() {
  static const forms::WindowClass windowClass{"Form3", kForm3ClassId, form3Layout(), kBindings};
  return windowClass;
}

}  // namespace quastrum::screens
