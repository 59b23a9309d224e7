#pragma once

// The program's five window classes, Form1 first (the start-up window).

#include <span>

#include "forms/runtime.h"

namespace quastrum::screens {

const forms::WindowClass& Form1();
const forms::WindowClass& Form2();
const forms::WindowClass& Form3();
const forms::WindowClass& Form4();
const forms::WindowClass& Form5();

// The project description handed to the runtime at start.
std::span<const forms::WindowClass> project();

}  // namespace quastrum::screens
