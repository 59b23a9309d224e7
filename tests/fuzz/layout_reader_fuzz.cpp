// Feeds arbitrary bytes to the stored-layout reader. Beyond the sanitizers'
// own checks, it holds the reader to its promises: an error's offset lies
// within the input; every picture of an accepted layout views the input in
// place, a bitmap's palette and rows inside its own file; and an accepted
// layout gives every backend what it relies on: a rectangle and a tab index
// on every control but a timer, a picture on every picture box, and tab
// indexes that run 0, 1, 2 and on.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include <sanitizer/asan_interface.h>

#include "forms/layout_reader.h"

namespace {

using quastrum::forms::ControlDescription;
using quastrum::forms::ControlKind;

void require(bool condition) {
  if (!condition) __builtin_trap();
}

bool inside(std::span<const std::uint8_t> part, std::span<const std::uint8_t> whole) {
  return part.data() >= whole.data() && part.data() + part.size() <= whole.data() + whole.size();
}

void requireInPlace(std::span<const std::uint8_t> bytes, std::span<const std::uint8_t> input) {
  require(inside(bytes, input));
  require(__asan_region_is_poisoned(const_cast<std::uint8_t*>(bytes.data()), bytes.size()) == nullptr);
}

void checkPicture(const ControlDescription& control, std::span<const std::uint8_t> input) {
  require(control.picture.has_value());
  const quastrum::forms::Picture& picture = *control.picture;
  requireInPlace(picture.bytes, input);
  require(picture.bitmap.has_value() == (picture.format == quastrum::forms::ImageFormat::Bitmap));
  if (!picture.bitmap) return;
  const quastrum::forms::BitmapView& view = *picture.bitmap;
  require(view.width > 0 && view.height > 0);
  require(inside(view.palette, picture.bytes) && inside(view.rows, picture.bytes));
  require(view.rows.size() == view.rowLength * static_cast<std::size_t>(view.height));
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
  std::vector<bool> tabIndexes(window.controls.size(), false);
  std::size_t onScreen = 0;
  for (const ControlDescription& control : window.controls) {
    if (control.kind == ControlKind::Timer) {
      require(!control.rect && !control.tabIndex && !control.picture);
      continue;
    }
    require(control.rect.has_value() && control.tabIndex.has_value());
    require(*control.tabIndex < tabIndexes.size() && !tabIndexes[*control.tabIndex]);
    tabIndexes[*control.tabIndex] = true;
    ++onScreen;
    if (control.kind == ControlKind::PictureBox) checkPicture(control, input);
  }
  // No repeats, so they are 0 to onScreen - 1 exactly when none reaches onScreen.
  for (std::size_t i = onScreen; i < tabIndexes.size(); ++i) require(!tabIndexes[i]);
  return 0;
}
