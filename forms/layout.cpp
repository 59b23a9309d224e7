#include "forms/layout.h"

namespace quastrum::forms {

const ControlDescription* WindowDescription::findControl(std::string_view controlName) const {
  for (const ControlDescription& control : controls) {
    if (control.name == controlName) return &control;
  }
  return nullptr;
}

}  // namespace quastrum::forms
