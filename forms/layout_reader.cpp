// Placeholder until the reader lands.
#include "forms/layout_reader.h"
namespace quastrum::forms {
std::string LayoutError::message() const { return "stored layout: " + rule + " at offset " + std::to_string(offset); }
LayoutResult readLayout(std::span<const std::uint8_t>) { return LayoutError{"not implemented", 0}; }
}
