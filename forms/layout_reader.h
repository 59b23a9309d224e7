#pragma once

// Reads a stored layout into a window description. The reader checks every
// rule of the encoding and never reads outside the bytes it is given.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <variant>

#include "forms/layout.h"

namespace quastrum::forms {

struct LayoutError {
  std::string rule;      // the broken rule, in words
  std::size_t offset = 0;  // byte offset in the layout where it was found

  // "stored layout: <rule> at offset <offset>"
  std::string message() const;
};

// Either the description or the error that stopped the reading.
class LayoutResult {
 public:
  LayoutResult(WindowDescription description) : value_(std::move(description)) {}
  LayoutResult(LayoutError error) : value_(std::move(error)) {}

  bool ok() const { return std::holds_alternative<WindowDescription>(value_); }
  const WindowDescription& value() const& { return std::get<WindowDescription>(value_); }
  WindowDescription&& value() && { return std::get<WindowDescription>(std::move(value_)); }
  const LayoutError& error() const { return std::get<LayoutError>(value_); }

 private:
  std::variant<WindowDescription, LayoutError> value_;
};

// The description views the layout's picture bytes in place, so `layout` must
// outlive it (the embedded layouts live for the whole run).
LayoutResult readLayout(std::span<const std::uint8_t> layout);

}  // namespace quastrum::forms
