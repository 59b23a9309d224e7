/*
 * Looks a control up by exact name in stored order; the pointer goes stale once the controls
 * vector reallocates or dies.
 */
#include "forms/layout.h"

#include <algorithm>

namespace quastrum::forms {

const ControlDescription* WindowDescription::findControl(std::string_view controlName) const {
  const auto found = std::find_if(controls.begin(), controls.end(),
                                  [controlName](const ControlDescription& control) { return control.name == controlName; });
  return found == controls.end() ? nullptr : &*found;
}

}  // namespace quastrum::forms
