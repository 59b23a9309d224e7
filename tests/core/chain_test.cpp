// The screen chain and the program as a whole, headless on the test backend.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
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
using Names = std::vector<std::string>;
using Op = TestBackend::Op;

// The button of each window that leads on.
struct Button {
  const char* window;
  const char* control;
};
// Entry i belongs to window i + 1: entry 0 leads from Form1 to Form2 and entry 3 from Form4 to
// Form5. Form5 ends the chain and has no entry, so an index must stay below 4.
constexpr Button kButtons[] = {
    {"Form1", "Command1"}, {"Form2", "Command2"}, {"Form3", "Command1"}, {"Form4", "Command1"}};

// Control runs in a loop here: the runtime asks the backend for windows, timers and visible flags,
// and the backend sends simulated clicks, ticks and closes back through runtime.events(). The
// backend's records show what reached the platform, while the recorder shows the runtime's own
// steps, such as holds and drops.
class ChainTest : public ::testing::Test {
 protected:
  // Both links must exist before launch: simulated events travel through the first, and the second
  // lets the recorder see the run from its beginning.
  void SetUp() override {
    backend.connect(runtime.events());
    runtime.setObserver(&recorder);
  }

  // Launches and clicks through until window `n` (1 to 5) is on screen.
  void reach(int n) {
    ASSERT_TRUE(runtime.launch());
    // Window n takes n - 1 clicks. For n = 3 the loop uses entries 0 and 1 and leaves Form3 on
    // screen; for n = 1 it clicks nothing.
    for (int i = 0; i + 1 < n; ++i) ASSERT_TRUE(backend.click(kButtons[i].window, kButtons[i].control));
    ASSERT_EQ(backend.liveWindowNames(), Names{"Form" + std::to_string(n)});
  }

  // Checks that every hold was paid back by a drop and every control reference released. It is
  // meant for moments when no handler is running, since a running handler holds its window.
  void expectHoldsDropped() const {
    for (const char* name : {"Form1", "Form2", "Form3", "Form4", "Form5"}) {
      // An empty slot means the window was never created, so the check also works partway along
      // the chain.
      if (const forms::Window* window = runtime.instanceSlot(name)) {
        EXPECT_EQ(window->holds(), 0) << name;
      }
    }
    EXPECT_EQ(runtime.openControlRefs(), 0);
  }

  // Returns the index of the earliest match, so two results can be compared to prove which
  // operation came first. With no match it returns nullopt, which tests also use to show that
  // something never happened.
  std::optional<std::size_t> firstRecord(Op op, const std::string& target) const {
    const auto& records = backend.records();
    for (std::size_t i = 0; i < records.size(); ++i) {
      if (records[i].op == op && records[i].target == target) return i;
    }
    return std::nullopt;
  }

  // The order of these members matters: the runtime is built from the backend and is given a
  // pointer to the recorder, so both are declared first and destroyed after it.
  TestBackend backend;
  CallRecorder recorder;
  forms::Runtime runtime{backend, quastrum::screens::project()};
};

TEST_F(ChainTest, WholeProgramRunsFromStartToEndWithExitCodeZero) {
  // The user's actions are queued beforehand because start() gives back the exit code only once
  // the program has ended.
  backend.script([](TestBackend& b) { EXPECT_TRUE(b.click("Form1", "Command1")); });
  backend.script([](TestBackend& b) { EXPECT_TRUE(b.click("Form2", "Command2")); });
  // Four ticks move the cycle from Picture1 to Picture5, so the stop click arrives in the middle
  // of a round.
  for (int n = 0; n < 4; ++n) backend.script([](TestBackend& b) { EXPECT_TRUE(b.tick("Form3")); });
  backend.script([](TestBackend& b) { EXPECT_TRUE(b.click("Form3", "Command1")); });
  backend.script([](TestBackend& b) { EXPECT_TRUE(b.click("Form4", "Command1")); });
  backend.script([](TestBackend& b) { EXPECT_TRUE(b.close("Form5")); });

  EXPECT_EQ(runtime.start(), 0);
  EXPECT_TRUE(backend.reportedErrors().empty());
  EXPECT_EQ(backend.mostWindowsAtOnce(), 1u) << "two windows of the chain were loaded together";
  expectHoldsDropped();
}

TEST_F(ChainTest, EachClickLeavesExactlyTheNextWindowLoadedAndShown) {
  ASSERT_TRUE(runtime.launch());
  for (int i = 0; i < 4; ++i) {
    const std::string next = "Form" + std::to_string(i + 2);
    // Limits the record search below to what this one click causes.
    backend.clearRecords();
    ASSERT_TRUE(backend.click(kButtons[i].window, kButtons[i].control));
    EXPECT_EQ(backend.liveWindowNames(), Names{next});
    EXPECT_TRUE(backend.window(next)->shown);
    EXPECT_FALSE(runtime.ended()) << "the moment without a window inside the handler must not end the program";
    const auto destroyed = firstRecord(Op::DestroyWindow, kButtons[i].window);
    const auto created = firstRecord(Op::CreateWindow, next);
    ASSERT_TRUE(destroyed && created);
    EXPECT_LT(*destroyed, *created) << "the own window goes before the next is built";
    expectHoldsDropped();
  }
  EXPECT_EQ(backend.mostWindowsAtOnce(), 1u);
}

TEST_F(ChainTest, AfterStopNoTickRuns) {
  reach(3);
  // The handle is read while Form3 is still loaded, because the late tick below has to carry the
  // handle of a window that is gone by then.
  const forms::WindowHandle form3 = runtime.instanceSlot("Form3")->handle();
  ASSERT_TRUE(backend.click("Form3", "Command1"));
  EXPECT_FALSE(backend.tick("Form3"));
  recorder.calls.clear();
  // Goes straight to the runtime, past the backend, which has just refused a tick. Form3's tick
  // handler begins by reading visible flags, so a count of zero reads shows that it never started.
  runtime.events().tick(form3, 10);  // a tick the platform had queued already
  EXPECT_EQ(recorder.count(Call::GetVisible), 0);
  EXPECT_EQ(backend.liveWindowNames(), Names{"Form4"});
}

TEST_F(ChainTest, ResultWindowIsTheSameWhicheverPictureWasShowing) {
  std::optional<std::map<forms::ControlIndex, bool>> first;
  // From Picture1, these counts leave Pictures 1, 2, 6, 9 and 5 showing; 13 ticks, for example,
  // are one full round of nine and four more. Each count gets its own backend and runtime so that
  // every run starts from launch.
  for (int ticks : {0, 1, 5, 8, 13}) {
    TestBackend b;
    forms::Runtime r{b, quastrum::screens::project()};
    b.connect(r.events());
    ASSERT_TRUE(r.launch());
    ASSERT_TRUE(b.click("Form1", "Command1"));
    ASSERT_TRUE(b.click("Form2", "Command2"));
    for (int n = 0; n < ticks; ++n) ASSERT_TRUE(b.tick("Form3"));
    ASSERT_TRUE(b.click("Form3", "Command1"));
    const auto* form4 = b.window("Form4");
    ASSERT_NE(form4, nullptr);
    EXPECT_EQ(b.visiblePictures("Form4"), Names{"Picture1"});
    // The first run supplies the reference, and later runs must match it for every control index
    // in the map, not just for the picture boxes.
    if (!first) first = form4->visible;
    EXPECT_EQ(form4->visible, *first) << "after " << ticks << " ticks";
  }
}

TEST_F(ChainTest, ExitOpensTheClosingWindowAndClosingItEndsTheProgram) {
  reach(4);
  ASSERT_TRUE(backend.click("Form4", "Command1"));
  EXPECT_FALSE(runtime.ended());
  EXPECT_EQ(backend.liveWindowNames(), Names{"Form5"});
  // The clicks made by reach() have already recorded holds, which would spoil the count below.
  recorder.calls.clear();
  ASSERT_TRUE(backend.close("Form5"));
  EXPECT_EQ(runtime.exitCode(), 0);
  // Each click handler starts by holding the event's window, so zero holds means that no handler
  // ran.
  EXPECT_EQ(recorder.count(Call::Hold), 0) << "closing a window runs none of the program's code";
}

// The parameter is the number of the window that is closed while it is on screen.
class CloseEarly : public ChainTest, public ::testing::WithParamInterface<int> {};

TEST_P(CloseEarly, ClosingAWindowOtherThanByItsButtonEndsTheProgram) {
  reach(GetParam());
  recorder.calls.clear();
  ASSERT_TRUE(backend.close("Form" + std::to_string(GetParam())));
  EXPECT_EQ(runtime.exitCode(), 0);
  EXPECT_EQ(recorder.count(Call::Hold), 0);
  EXPECT_TRUE(backend.liveWindowNames().empty());
}

// Form5 is left out because closing it is the regular end of the chain, which has its own test
// above.
INSTANTIATE_TEST_SUITE_P(Chain, CloseEarly, ::testing::Values(1, 2, 3, 4));

TEST_F(ChainTest, ClicksOnLabelsFramesAndPicturesDoNothing) {
  const std::vector<std::pair<int, Names>> clicks = {
      {1, {"Label1", "Label2"}},
      {2, {"Label1", "Label2"}},
      {3, {"Label2", "Frame1", "Picture1", "Picture5", "Timer1"}},
      {4, {"Label1", "Label2", "Frame1", "Picture1"}},
      {5, {"Label1", "Label2", "Picture1"}},
  };
  for (const auto& [n, controls] : clicks) {
    // Every row launches its own program, since each needs a different window on screen.
    TestBackend b;
    forms::Runtime r{b, quastrum::screens::project()};
    b.connect(r.events());
    ASSERT_TRUE(r.launch());
    for (int i = 0; i + 1 < n; ++i) ASSERT_TRUE(b.click(kButtons[i].window, kButtons[i].control));
    const std::string window = "Form" + std::to_string(n);
    for (const std::string& control : controls) {
      b.clearRecords();
      // The click must count as delivered; otherwise the empty record list below would prove
      // nothing about how the runtime treats it.
      ASSERT_TRUE(b.click(window, control)) << window << "." << control;
      EXPECT_TRUE(b.records().empty()) << window << "." << control;
      EXPECT_EQ(b.liveWindowNames(), Names{window});
    }
  }
}

// One status-tested call fails; the handler goes no further, the error names
// the status, the object and the operation, and the program ends.
struct FailureCase {
  const char* name;
  int reachWindow;       // the window on screen when the call is made to fail
  Op op;
  const char* target;
  // Picks which matching call fails: 1 means the first, and 2 lets one through before failing.
  int occurrence;
  Button action;         // what the user then does; window "tick" ticks Form3
  // The object and operation that the error text must name, joined as in "Unload of Global". The
  // object can differ from the failing platform target: when destroying Form1 fails, the report
  // names Global, because the unload is called on that object.
  const char* object;
  const char* operation;
  // Left as {}, this skips the check, whereas Names{} demands that no picture box be visible.
  std::optional<Names> visibleAtReport;  // Form3's visible picture boxes while the error shows
  const char* neverCreated;              // a slot that must stay empty, or nullptr
};

// GoogleTest finds this overload through the parameter's type and uses it to show the case name
// instead of raw bytes.
void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

class Failures : public ChainTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(Failures, RaiseARuntimeErrorThatEndsTheProgram) {
  const FailureCase& c = GetParam();
  reach(c.reachWindow);
  // The failure is set up only after reach(), so the way to the starting window runs without it.
  backend.failCall(c.op, c.target, c.occurrence);
  // The comparison goes through std::string because comparing two const char pointers would
  // compare addresses, not text.
  if (std::string(c.action.window) == "tick") {
    ASSERT_TRUE(backend.tick("Form3"));
  } else {
    ASSERT_TRUE(backend.click(c.action.window, c.action.control));
  }

  ASSERT_EQ(backend.reportedErrors().size(), 1u);
  const std::string& report = backend.reportedErrors().front();
  EXPECT_NE(report.find(forms::describeStatus(TestBackend::kInjectedFailure)), std::string::npos) << report;
  EXPECT_NE(report.find(std::string(c.operation) + " of " + c.object), std::string::npos) << report;
  // The runtime's own exit code and the code handed to the platform must agree.
  EXPECT_EQ(runtime.exitCode(), 1);
  EXPECT_EQ(backend.quitCode(), 1);
  EXPECT_TRUE(backend.liveWindowNames().empty());
  if (c.visibleAtReport) {
    EXPECT_EQ(backend.picturesVisibleAtReport(), *c.visibleAtReport);
  }
  if (c.neverCreated) {
    EXPECT_EQ(runtime.instanceSlot(c.neverCreated), nullptr);
  }
  // The error path has to give back holds and references just as the normal path does.
  expectHoldsDropped();
}

// A failed unload comes before the next window is created, so those rows expect an empty next
// slot. A failed build or show comes after creation and is reported as "Visible (set)", because
// showing a window is what builds it; those rows use nullptr. The tick rows follow the handler's
// order: if hiding Picture1 fails it is still visible, but if showing Picture2 fails Picture1 is
// already hidden, hence Names{}. The final lambda turns the case name into the test name, so names
// must be unique and suit an identifier.
INSTANTIATE_TEST_SUITE_P(
    Chain, Failures,
    ::testing::Values(
        FailureCase{"UnloadOfForm1", 1, Op::DestroyWindow, "Form1", 1, kButtons[0], "Global", "Unload", {}, "Form2"},
        FailureCase{"ShowOfForm2", 1, Op::ShowWindow, "Form2", 1, kButtons[0], "Form2", "Visible (set)", {}, nullptr},
        FailureCase{"BuildOfForm2", 1, Op::CreateWindow, "Form2", 1, kButtons[0], "Form2", "Visible (set)", {},
                    nullptr},
        FailureCase{"UnloadOfForm2", 2, Op::DestroyWindow, "Form2", 1, kButtons[1], "Global", "Unload", {}, "Form3"},
        FailureCase{"IntervalSetInForm3Load", 2, Op::SetTimer, "Form3.Timer1", 2, kButtons[1], "Form3.Timer1",
                    "Interval (set)", Names{"Form3.Picture1"}, "Form4"},
        FailureCase{"ShowOfForm3", 2, Op::ShowWindow, "Form3", 1, kButtons[1], "Form3", "Visible (set)", {}, nullptr},
        FailureCase{"FlagRead", 3, Op::ControlVisible, "Form3.Picture1", 1, {"tick", ""}, "Form3.Picture1",
                    "Visible (get)", Names{"Form3.Picture1"}, "Form4"},
        FailureCase{"HideOfTheVisibleBox", 3, Op::SetControlVisible, "Form3.Picture1", 1, {"tick", ""},
                    "Form3.Picture1", "Visible (set)", Names{"Form3.Picture1"}, "Form4"},
        FailureCase{"ShowOfTheSuccessor", 3, Op::SetControlVisible, "Form3.Picture2", 1, {"tick", ""},
                    "Form3.Picture2", "Visible (set)", Names{}, "Form4"},
        FailureCase{"UnloadOfForm3", 3, Op::DestroyWindow, "Form3", 1, kButtons[2], "Global", "Unload", {}, "Form4"},
        FailureCase{"BuildOfForm4", 3, Op::CreateWindow, "Form4", 1, kButtons[2], "Form4", "Visible (set)", {},
                    nullptr},
        FailureCase{"UnloadOfForm4", 4, Op::DestroyWindow, "Form4", 1, kButtons[3], "Global", "Unload", {}, "Form5"},
        FailureCase{"ShowOfForm5", 4, Op::ShowWindow, "Form5", 1, kButtons[3], "Form5", "Visible (set)", {},
                    nullptr}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

// Each click runs the handler's steps in their order: hold the event's
// window, create the global service object on first use, hold the own window
// across its unload, create the next window and show it, drop the first hold.
TEST_F(ChainTest, EachHandlerRunsItsStepsInOrder) {
  ASSERT_TRUE(runtime.launch());
  // The first hold in each row pairs with the last drop, and the inner pair encloses the unload.
  // CreateGlobal stands only in the first row, since later handlers reuse the object. Only Form3's
  // load adds steps of its own: a hold, the interval set and a drop, all before the window is
  // shown.
  const std::vector<std::vector<std::string>> expected = {
      {"Hold Form1", "CreateGlobal Global", "Hold Form1", "Unload Form1", "Drop Form1", "CreateInstance Form2",
       "Load Form2", "Show Form2", "Drop Form1"},
      {"Hold Form2", "Hold Form2", "Unload Form2", "Drop Form2", "CreateInstance Form3", "Load Form3", "Hold Form3",
       "SetInterval Form3.Timer1", "Drop Form3", "Show Form3", "Drop Form2"},
      {"Hold Form3", "Hold Form3", "Unload Form3", "Drop Form3", "CreateInstance Form4", "Load Form4", "Show Form4",
       "Drop Form3"},
      {"Hold Form4", "Hold Form4", "Unload Form4", "Drop Form4", "CreateInstance Form5", "Load Form5", "Show Form5",
       "Drop Form4"},
  };
  // Calls that don't belong to the compared sequence map to an empty string, which the loop below
  // filters out.
  const auto name = [](Call call) {
    switch (call) {
      case Call::Hold: return "Hold";
      case Call::Drop: return "Drop";
      case Call::CreateGlobal: return "CreateGlobal";
      case Call::CreateInstance: return "CreateInstance";
      case Call::Unload: return "Unload";
      case Call::Load: return "Load";
      case Call::Show: return "Show";
      case Call::SetInterval: return "SetInterval";
      default: return "";
    }
  };
  for (std::size_t i = 0; i < expected.size(); ++i) {
    recorder.calls.clear();
    ASSERT_TRUE(backend.click(kButtons[i].window, kButtons[i].control));
    std::vector<std::string> steps;
    for (const auto& record : recorder.calls) {
      if (*name(record.call) != '\0') steps.push_back(std::string(name(record.call)) + " " + record.object);
    }
    EXPECT_EQ(steps, expected[i]) << kButtons[i].window;
  }
}

TEST_F(ChainTest, Form3IsShownOnlyAfterItsLoadSetTheInterval) {
  reach(2);
  backend.clearRecords();
  ASSERT_TRUE(backend.click("Form2", "Command2"));
  const auto shown = firstRecord(Op::ShowWindow, "Form3");
  ASSERT_TRUE(shown);
  // Both values are 50, so only the number of entries shows that Form_Load's set happened as well
  // as the stored one.
  std::vector<std::int64_t> intervalsBeforeShow;
  for (std::size_t i = 0; i < *shown; ++i) {
    const auto& record = backend.records()[i];
    if (record.op == Op::SetTimer && record.target == "Form3.Timer1") intervalsBeforeShow.push_back(record.value);
  }
  EXPECT_EQ(intervalsBeforeShow, (std::vector<std::int64_t>{50, 50})) << "the stored interval, then Form_Load's";
}

TEST_F(ChainTest, FailedIntervalSetLeavesForm3NeverShown) {
  reach(2);
  // The first SetTimer call applies the stored interval while the window is built, so failing the
  // second one hits the set in Form_Load.
  backend.failCall(Op::SetTimer, "Form3.Timer1", 2);
  ASSERT_TRUE(backend.click("Form2", "Command2"));
  EXPECT_FALSE(firstRecord(Op::ShowWindow, "Form3"));
  EXPECT_EQ(runtime.exitCode(), 1);
}

TEST_F(ChainTest, NothingOfTheProgramRunsWhileAnErrorIsReported) {
  reach(3);
  backend.failCall(Op::ControlVisible, "Form3.Picture1");
  int deliveredWhileReporting = 0;
  // Runs while the error is on display and tries both events that could start a handler. The
  // refused tick adds 0 and the delivered click adds 1, giving the expected total of 1. Clearing
  // the records first means that anything found afterwards was caused by these two attempts.
  backend.whileReporting([&](TestBackend& b) {
    b.clearRecords();
    deliveredWhileReporting += b.tick("Form3") ? 1 : 0;
    deliveredWhileReporting += b.click("Form3", "Command1") ? 1 : 0;
    EXPECT_TRUE(b.records().empty()) << "a handler ran during the report";
  });
  ASSERT_TRUE(backend.tick("Form3"));
  ASSERT_EQ(backend.reportedErrors().size(), 1u);
  EXPECT_EQ(deliveredWhileReporting, 1) << "the click reaches the window, but the timer is already stopped";
  EXPECT_EQ(backend.picturesVisibleAtReport(), Names{"Form3.Picture1"});
  EXPECT_EQ(runtime.instanceSlot("Form4"), nullptr);
}

TEST_F(ChainTest, EventsDeliveredInsideAHandlerAreDropped) {
  reach(1);
  // A platform that pumps messages while it shows Form2 delivers a click on
  // Form2's button before Form1's handler has returned.
  bool nestedClickDelivered = false;
  backend.interfere(Op::ShowWindow, "Form2", [&](TestBackend& b) {
    nestedClickDelivered = b.click("Form2", "Command2");
  });
  ASSERT_TRUE(backend.click("Form1", "Command1"));
  // Shows that the backend did deliver the click, so it was the runtime that dropped it.
  EXPECT_TRUE(nestedClickDelivered);
  EXPECT_EQ(backend.liveWindowNames(), Names{"Form2"}) << "the nested click ran Form2's handler";
  EXPECT_EQ(runtime.instanceSlot("Form3"), nullptr);
}

TEST_F(ChainTest, FailedUnloadDropsBothHoldsInOrder) {
  reach(1);
  backend.failCall(Op::DestroyWindow, "Form1");
  ASSERT_TRUE(backend.click("Form1", "Command1"));
  std::vector<Call> sequence;
  // The recorder was not cleared after reach(1), so an exact match also shows that launching adds
  // none of these four kinds of call.
  for (const auto& record : recorder.calls) {
    if (record.call == Call::Hold || record.call == Call::Drop || record.call == Call::Unload ||
        record.call == Call::RuntimeError) {
      sequence.push_back(record.call);
    }
  }
  // The two holds are the event's and the one around the unload. The error is raised while both
  // are still in place, and both drops follow it.
  EXPECT_EQ(sequence, (std::vector<Call>{Call::Hold, Call::Hold, Call::Unload, Call::RuntimeError, Call::Drop,
                                         Call::Drop}));
}

}  // namespace
