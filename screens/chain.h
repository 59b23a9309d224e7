#pragma once

// The screen chain: which window follows which.

#include <string_view>

#include "forms/runtime.h"

namespace quastrum::screens {

// The click handler of the chain's row for `ownWindow`: unloads that window
// and shows the one after it. `eventWindow` is the window the click came with.
forms::Status leadOn(forms::Runtime& runtime, forms::Window& eventWindow, std::string_view ownWindow);

}  // namespace quastrum::screens
