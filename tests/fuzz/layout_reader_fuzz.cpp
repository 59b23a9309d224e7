// Feeds arbitrary bytes to the stored-layout reader. Beyond the sanitizers'
// own checks, it holds the reader to its promises: an error's offset lies
// within the input, and every picture of an accepted layout views the input
// in place.

#include <cstddef>
#include <cstdint>
#include <span>

#include <sanitizer/asan_interface.h>

#include "forms/layout_reader.h"

namespace {

void require(bool condition) {
  if (!condition) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> input(data, size);
  const quastrum::forms::LayoutResult result = quastrum::forms::readLayout(input);
  if (!result.ok()) {
    require(result.error().offset <= size);
    require(!result.error().message().empty());
    return 0;
  }
  const quastrum::forms::WindowDescription& window = result.value();
  require(window.controls.size() == input[4]);
  for (const quastrum::forms::ControlDescription& control : window.controls) {
    if (!control.picture) continue;
    const std::span<const std::uint8_t> image = control.picture->bytes;
    require(image.data() >= data && image.data() + image.size() <= data + size);
    require(__asan_region_is_poisoned(const_cast<std::uint8_t*>(image.data()), image.size()) == nullptr);
  }
  return 0;
}
