#pragma once

// Stored layouts at the edges of what the reader accepts, shared by the
// reader's tests and the tests of every backend: whatever the reader
// accepts, each backend builds, with each control where the core's pixel
// rule puts it; whatever it refuses, it refuses once, with the rule and the
// offset.

#include <cstddef>
#include <string>
#include <vector>

#include "tests/support/layout_builder.h"

namespace quastrum::testing {

struct ShownPicture {
  std::string box;  // the picture box's name
  Pixels pixels;    // what it shows from its top-left corner
};

struct LayoutCase {
  enum class Verdict {
    Builds,          // the reader accepts it and every backend builds it
    DecoderRefuses,  // the reader accepts it, and every backend fails on its picture
    Refused,         // the reader refuses it
  };

  std::string name;
  BuiltLayout layout;
  Verdict verdict = Verdict::Builds;
  std::string rule;         // when refused: a part of the reader's message that names the rule
  std::size_t offset = 0;   // when refused: where the reader finds it broken
  std::vector<ShownPicture> pictures;  // when built: what its picture boxes show
};

const std::vector<LayoutCase>& layoutCases();

// The indexes of the cases that the reader accepts, for the backends' tests.
std::vector<std::size_t> casesTheReaderAccepts();

}  // namespace quastrum::testing
