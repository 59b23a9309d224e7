/*
 * Gathers the five window classes, in chain order, into one array built once.
 */
#include <array>

#include "screens/screens.h"

namespace quastrum::screens {

std::span<const forms::WindowClass> project() {
  static const std::array<forms::WindowClass, 5> classes = {Form1(), Form2(), Form3(), Form4(), Form5()};
  return classes;
}

}  // namespace quastrum::screens
