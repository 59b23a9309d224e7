// Form3's picture cycle: Form_Load and Timer1_Timer on the real stored layout.

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "forms/runtime.h"
#include "screens/screens.h"
#include "tests/support/call_recorder.h"
#include "tests/support/test_backend.h"

namespace {

namespace forms = quastrum::forms;
using forms::Call;
using quastrum::testing::CallRecorder;
using quastrum::testing::TestBackend;
using Names = std::set<std::string>;

std::string picture(int k) { return "Picture" + std::to_string(k); }

// Loads Form3 directly instead of clicking through the chain, so each test starts with Picture1
// visible and no ticks delivered.
class CycleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    backend.connect(runtime.events());
    runtime.setObserver(&recorder);
    // Showing the window also loads it, and that runs Form_Load.
    ASSERT_EQ(runtime.show(runtime.createOnFirstUse("Form3")).status(), forms::kStatusOk);
  }

  // Returns a set, so comparisons don't depend on the order in which the backend lists the boxes.
  Names visible() const {
    const auto names = backend.visiblePictures("Form3");
    return Names(names.begin(), names.end());
  }

  // Writes all nine flags, so boxes missing from the set are hidden and nothing remains of the
  // earlier state.
  void makeVisible(const Names& shown) {
    for (int k = 1; k <= 9; ++k) backend.forceVisible("Form3", picture(k), shown.count(picture(k)) > 0);
  }

  void tick() {
    // Both logs are emptied first, so the counts and sequences a test reads afterwards belong to
    // this tick alone.
    recorder.calls.clear();
    backend.clearRecords();
    ASSERT_TRUE(backend.tick("Form3"));
  }

  // Keeps call order and repeats, so comparing the result checks the sequence as well as the
  // objects.
  std::vector<std::string> objectsOf(Call call) const {
    std::vector<std::string> objects;
    for (const auto& record : recorder.calls) {
      if (record.call == call) objects.push_back(record.object);
    }
    return objects;
  }

  TestBackend backend;
  CallRecorder recorder;
  forms::Runtime runtime{backend, quastrum::screens::project()};
};

TEST_F(CycleTest, LoadShowsOnlyPicture1AndSetsTheIntervalTo50) {
  EXPECT_EQ(visible(), Names{"Picture1"});
  const auto* form3 = backend.window("Form3");
  ASSERT_NE(form3, nullptr);
  ASSERT_EQ(form3->timers.size(), 1u);
  EXPECT_EQ(form3->timers.begin()->second, 50u);
  // The interval is set only once at this level, by Form_Load; applying the stored interval while
  // the window is built is not recorded as SetInterval.
  EXPECT_EQ(objectsOf(Call::SetInterval), std::vector<std::string>{"Form3.Timer1"});
}

// Each read and each set takes its own reference, so accessorCalls is flagsRead plus flagsSet.
// With Picture3 visible, the tick reads 1, 2 and 3, hides 3 and shows 4: 3 + 2 = 5. With Picture9
// visible it makes 9 + 2 = 11 calls and wraps round to Picture1. With none visible it reads all
// nine and sets nothing.
struct TickRow {
  int visibleBefore;  // 0: none
  int flagsRead;
  int flagsSet;
  int accessorCalls;
  int visibleAfter;
};

void PrintTo(const TickRow& row, std::ostream* os) { *os << "visible before: " << row.visibleBefore; }

class TickTable : public CycleTest, public ::testing::WithParamInterface<TickRow> {};

TEST_P(TickTable, ReadsInOrderHidesTheFirstVisibleAndShowsItsSuccessor) {
  const TickRow& row = GetParam();
  makeVisible(row.visibleBefore == 0 ? Names{} : Names{picture(row.visibleBefore)});
  tick();

  EXPECT_EQ(recorder.count(Call::GetVisible), row.flagsRead);
  EXPECT_EQ(recorder.count(Call::SetVisible), row.flagsSet);
  EXPECT_EQ(recorder.count(Call::Accessor), row.accessorCalls);
  // Equal counts mean that no control reference outlives the tick.
  EXPECT_EQ(recorder.count(Call::Release), row.accessorCalls);
  EXPECT_EQ(visible(), row.visibleAfter == 0 ? Names{} : Names{picture(row.visibleAfter)});

  std::vector<std::string> expectedReads;
  // Reading stops at the first visible box, so the expected list runs from Picture1 up to that
  // box.
  for (int k = 1; k <= row.flagsRead; ++k) expectedReads.push_back("Form3." + picture(k));
  EXPECT_EQ(objectsOf(Call::GetVisible), expectedReads);
  // The hide must come before the show, and comparing the objects in order proves it.
  if (row.flagsSet == 2) {
    EXPECT_EQ(objectsOf(Call::SetVisible),
              (std::vector<std::string>{"Form3." + picture(row.visibleBefore), "Form3." + picture(row.visibleAfter)}));
  }
  // A tick touches the visible flags and nothing else.
  for (const auto& record : backend.records()) {
    EXPECT_TRUE(record.op == TestBackend::Op::ControlVisible || record.op == TestBackend::Op::SetControlVisible)
        << record.target;
  }
  // Form3 already exists here, so this only fetches it to confirm that the handler dropped its
  // hold.
  EXPECT_EQ(runtime.createOnFirstUse("Form3").holds(), 0);
}

INSTANTIATE_TEST_SUITE_P(Cycle, TickTable,
                         ::testing::Values(TickRow{1, 1, 2, 3, 2}, TickRow{2, 2, 2, 4, 3}, TickRow{3, 3, 2, 5, 4},
                                           TickRow{4, 4, 2, 6, 5}, TickRow{5, 5, 2, 7, 6}, TickRow{6, 6, 2, 8, 7},
                                           TickRow{7, 7, 2, 9, 8}, TickRow{8, 8, 2, 10, 9}, TickRow{9, 9, 2, 11, 1},
                                           TickRow{0, 9, 0, 9, 0}));

struct TwoVisibleCase {
  Names before;
  Names after;
};

void PrintTo(const TwoVisibleCase& c, std::ostream* os) {
  for (const auto& name : c.before) *os << name << ' ';
}

class TwoVisible : public CycleTest, public ::testing::WithParamInterface<TwoVisibleCase> {};

TEST_P(TwoVisible, OnlyTheFirstVisibleInCycleOrderMoves) {
  makeVisible(GetParam().before);
  tick();
  EXPECT_EQ(visible(), GetParam().after);
}

// In the second case Picture2 is hidden and its successor Picture3 is shown although it was
// already visible, so two boxes become one. In the third, Picture1 moves on to Picture2 while
// Picture9 stays, because the tick ends after the first visible box it finds.
INSTANTIATE_TEST_SUITE_P(Cycle, TwoVisible,
                         ::testing::Values(TwoVisibleCase{{"Picture3", "Picture7"}, {"Picture4", "Picture7"}},
                                           TwoVisibleCase{{"Picture2", "Picture3"}, {"Picture3"}},
                                           TwoVisibleCase{{"Picture1", "Picture9"}, {"Picture2", "Picture9"}}));

// Every reference serves one read or one set and is released before the next
// call; the window is held from the first step to the last.
TEST_F(CycleTest, TickTakesAndReleasesOneReferencePerCall) {
  tick();
  std::vector<std::string> steps;
  for (const auto& record : recorder.calls) {
    switch (record.call) {
      case Call::Hold: steps.push_back("Hold " + record.object); break;
      case Call::Drop: steps.push_back("Drop " + record.object); break;
      case Call::Accessor: steps.push_back("Accessor " + record.object); break;
      case Call::Release: steps.push_back("Release " + record.object); break;
      case Call::GetVisible: steps.push_back("Get " + record.object); break;
      case Call::SetVisible: steps.push_back("Set " + record.object); break;
      default: break;
    }
  }
  // Three reference groups appear because Picture1 is visible after loading: one read finds it,
  // one set hides it and one shows Picture2.
  EXPECT_EQ(steps, (std::vector<std::string>{
                       "Hold Form3",
                       "Accessor Form3.Picture1", "Get Form3.Picture1", "Release Form3.Picture1",
                       "Accessor Form3.Picture1", "Set Form3.Picture1", "Release Form3.Picture1",
                       "Accessor Form3.Picture2", "Set Form3.Picture2", "Release Form3.Picture2",
                       "Drop Form3",
                   }));
}

TEST_F(CycleTest, AfterNTicksPictureNMod9Plus1IsVisible) {
  for (int n = 1; n <= 18; ++n) {
    ASSERT_TRUE(backend.tick("Form3"));
    // The remainder makes the cycle wrap: tick 8 gives Picture9, and tick 9 gives 9 % 9 + 1 = 1.
    // Eighteen ticks cover two full rounds.
    EXPECT_EQ(visible(), Names{picture(n % 9 + 1)}) << "after tick " << n;
  }
}

// A tick only passes visibility on from a visible box, so an empty state can't start the cycle
// again by itself.
TEST_F(CycleTest, NoneVisibleStaysNoneVisible) {
  makeVisible({});
  for (int n = 0; n < 3; ++n) {
    tick();
    EXPECT_EQ(recorder.count(Call::SetVisible), 0);
  }
  EXPECT_EQ(visible(), Names{});
}

}  // namespace
