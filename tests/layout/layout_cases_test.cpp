// The shared table of layouts at the edges of what the reader accepts: the
// reader's verdict on each, and the test backend building every one it
// accepts.

#include <gtest/gtest.h>

#include <string>

#include "forms/layout_reader.h"
#include "tests/support/layout_cases.h"
#include "tests/support/test_backend.h"

namespace quastrum::forms {
namespace {

using quastrum::testing::LayoutCase;
using quastrum::testing::casesTheReaderAccepts;
using quastrum::testing::layoutCases;

// The parameter is an index into layoutCases(), shared by both suites, so a case has the same name
// in each.
class LayoutCaseTest : public ::testing::TestWithParam<std::size_t> {
 protected:
  const LayoutCase& test() const { return layoutCases()[GetParam()]; }
};

TEST_P(LayoutCaseTest, ReaderGivesItsVerdict) {
  const LayoutResult result = readLayout(test().layout.bytes);
  if (test().verdict == LayoutCase::Verdict::Refused) {
    ASSERT_FALSE(result.ok());
    // The rule is matched as a part of the message, the offset exactly, so a case need not spell
    // out the whole text.
    EXPECT_NE(result.error().rule.find(test().rule), std::string::npos) << result.error().message();
    EXPECT_EQ(result.error().offset, test().offset) << result.error().message();
  } else {
    ASSERT_TRUE(result.ok()) << result.error().message();
  }
}

INSTANTIATE_TEST_SUITE_P(SharedTable, LayoutCaseTest, ::testing::Range<std::size_t>(0, layoutCases().size()),
                         [](const auto& test) { return layoutCases()[test.param].name; });

// A type of its own lets the build test run over just the accepted cases; with the same fixture it
// would also run on layouts that yield no description.
class AcceptedLayoutCaseTest : public LayoutCaseTest {};

TEST_P(AcceptedLayoutCaseTest, TestBackendBuildsIt) {
  const LayoutResult result = readLayout(test().layout.bytes);
  ASSERT_TRUE(result.ok()) << result.error().message();
  const WindowDescription& description = result.value();
  quastrum::testing::TestBackend backend;
  ASSERT_EQ(backend.createWindow(1, description), kStatusOk);
  const auto* native = backend.window(description.name);
  ASSERT_NE(native, nullptr);
  // Timers are left out of the visibility check. The other controls are looked up by their stored
  // index, not by their place in the list.
  for (const ControlDescription& control : description.controls) {
    if (control.kind == ControlKind::Timer) continue;
    EXPECT_EQ(native->visible.at(control.index), control.visible) << control.name;
  }
}

// The values are themselves indexes into layoutCases(), not places in the accepted list, so test()
// and the names work unchanged.
INSTANTIATE_TEST_SUITE_P(SharedTable, AcceptedLayoutCaseTest, ::testing::ValuesIn(casesTheReaderAccepts()),
                         [](const auto& test) { return layoutCases()[test.param].name; });

}  // namespace
}  // namespace quastrum::forms
