// Form5, the closing window. It handles no event: closing it through its
// control box ends the program.

#include "screens/screens.h"
#include "screens/stored_layouts.h"

namespace quastrum::screens {

const forms::WindowClass& Form5() {
  static const forms::WindowClass windowClass{"Form5", kForm5ClassId, form5Layout(), {}};
  return windowClass;
}

}  // namespace quastrum::screens
