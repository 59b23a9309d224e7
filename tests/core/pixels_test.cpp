// The one rule by which stored twips become pixels on every backend.

#include "forms/layout.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace quastrum::forms {
namespace {

TEST(TwipsToPixels, RoundsToTheNearestPixel) {
  constexpr std::int64_t kLargest16 = std::numeric_limits<std::uint16_t>::max();
  constexpr std::int64_t kLargest32 = std::numeric_limits<std::int32_t>::max();
  const struct {
    std::int64_t twips;
    std::int32_t pixels;
  } cases[] = {
      {0, 0},
      {7, 0},     // 0.47 px
      {8, 1},     // 0.53 px
      {14, 1},    // truncation would make it nothing
      {15, 1},
      {22, 1},    // 1.47 px
      {23, 2},    // 1.53 px
      {1815, 121},
      {kLargest16, 4369},  // 4369.0 px exactly
      {kLargest16 - 8, 4368},
      {kLargest32, 143165576},  // 143165576.47 px
      {2 * kLargest32, 286331153},  // the farthest edge a client rectangle can have
  };
  for (const auto& test : cases) {
    EXPECT_EQ(twipsToPixels(test.twips), test.pixels) << test.twips << " twips";
  }
  static_assert(twipsToPixels(1815) == 121, "usable in constant expressions");
}

TEST(TwipsToPixels, RectangleKeepsEachEdgeWithinHalfAPixel) {
  const struct {
    TwipsRect twips;
    PixelRect pixels;
  } cases[] = {
      // Whole pixels, as every stored layout holds them: exactly a fifteenth.
      {{1320, 960, 1815, 495}, {88, 64, 121, 33}},
      {{4140, 3720, 4560, 1575}, {276, 248, 304, 105}},
      // From 8 to 22 twips (0.53 to 1.47 px) both edges round to pixel 1: a
      // control narrower than a pixel may show as none, but no edge moves by
      // more than half a pixel.
      {{8, 0, 14, 14}, {1, 0, 0, 1}},
      // Two controls that meet in twips meet in pixels.
      {{0, 0, 23, 22}, {0, 0, 2, 1}},
      {{23, 22, 23, 23}, {2, 1, 1, 2}},
      {{0, 0, 0, 0}, {0, 0, 0, 0}},
      // A client rectangle at the far end of the stored range.
      {{std::numeric_limits<std::int32_t>::max(), 0, std::numeric_limits<std::int32_t>::max(), 15},
       {143165576, 0, 143165577, 1}},
  };
  for (const auto& test : cases) {
    const PixelRect got = toPixels(test.twips);
    EXPECT_EQ(got, test.pixels) << test.twips.left << ", " << test.twips.top << ", " << test.twips.width << ", "
                                << test.twips.height << " twips gave " << got.left << ", " << got.top << ", "
                                << got.width << ", " << got.height;
  }
}

}  // namespace
}  // namespace quastrum::forms
