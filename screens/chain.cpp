#include "screens/chain.h"

#include <array>
#include <stdexcept>
#include <string>

namespace quastrum::screens {

namespace {

struct ChainRow {
  std::string_view window;
  std::string_view next;
};

// The only place that names a next window. Form5 has no row: it ends the chain.
constexpr std::array<ChainRow, 4> kChain = {{
    {"Form1", "Form2"},
    {"Form2", "Form3"},
    {"Form3", "Form4"},
    {"Form4", "Form5"},
}};

// The one procedure behind the four click handlers.
forms::Status advance(forms::Runtime& runtime, forms::Window& eventWindow, std::string_view ownWindow,
                      std::string_view nextWindow) {
  const forms::Hold eventHold(eventWindow);
  forms::Global& global = runtime.createGlobalOnFirstUse();
  forms::Window& own = runtime.createOnFirstUse(ownWindow);
  {
    const forms::Hold unloadHold(own);
    runtime.test(global.unload(own), global, "Unload");
  }
  forms::Window& next = runtime.createOnFirstUse(nextWindow);
  runtime.test(runtime.show(next), next, "Visible (set)");
  return forms::kStatusOk;
}

}  // namespace

forms::Status leadOn(forms::Runtime& runtime, forms::Window& eventWindow, std::string_view ownWindow) {
  for (const ChainRow& row : kChain) {
    if (row.window == ownWindow) return advance(runtime, eventWindow, row.window, row.next);
  }
  throw std::invalid_argument("screen chain: no row for " + std::string(ownWindow));
}

}  // namespace quastrum::screens
