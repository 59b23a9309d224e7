#pragma once

// Little-endian integers as the stored layouts and the files inside them hold
// them. The reader is the one place that reads them.

#include <cstddef>
#include <cstdint>
#include <span>
#include <type_traits>

namespace quastrum::forms {

// The unsigned integer of sizeof(T) bytes at the start of `bytes`, which
// must hold that many.
template <class T>
  requires std::is_unsigned_v<T>
constexpr T readLittleEndian(std::span<const std::uint8_t> bytes) {
  T value = 0;
  for (std::size_t i = sizeof(T); i-- > 0;) value = static_cast<T>((value << 8) | bytes[i]);
  return value;
}

}  // namespace quastrum::forms
