#pragma once

// The five stored layouts, generated at build time from the window sources
// (FormN.toml) by tools/layoutc.py, and the class identifier each header carries.

#include <cstddef>
#include <cstdint>
#include <span>

#include "forms/layout.h"

namespace quastrum::screens {

std::span<const std::uint8_t> form1Layout();
std::span<const std::uint8_t> form2Layout();
std::span<const std::uint8_t> form3Layout();
std::span<const std::uint8_t> form4Layout();
std::span<const std::uint8_t> form5Layout();

extern const forms::Guid kForm1ClassId;
extern const forms::Guid kForm2ClassId;
extern const forms::Guid kForm3ClassId;
extern const forms::Guid kForm4ClassId;
extern const forms::Guid kForm5ClassId;

}  // namespace quastrum::screens
