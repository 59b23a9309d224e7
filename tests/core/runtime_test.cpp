// The runtime's own semantics, on the real stored layouts of Form1 and Form2
// with handlers of the test's own.

#include "forms/runtime.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <initializer_list>
#include <span>
#include <string>
#include <vector>

#include "screens/chain.h"
#include "screens/stored_layouts.h"
#include "tests/support/call_recorder.h"
#include "tests/support/test_backend.h"

namespace {

using quastrum::forms::Call;
using quastrum::forms::ControlRef;
using quastrum::forms::EventBinding;
using quastrum::forms::EventKind;
using quastrum::forms::Hold;
using quastrum::forms::kFalse;
using quastrum::forms::kTrue;
using quastrum::forms::Runtime;
using quastrum::forms::RuntimeError;
using quastrum::forms::Status;
using quastrum::forms::Truth;
using quastrum::forms::Window;
using quastrum::forms::WindowClass;
using quastrum::testing::CallRecorder;
using quastrum::testing::TestBackend;
namespace forms = quastrum::forms;
namespace screens = quastrum::screens;

// Handlers receive just the runtime and the window, so the count of load events lives outside the
// fixture. SetUp puts it back to 0, or one test's loads would show up in the next.
int loadEvents = 0;

Status countLoad(Runtime&, Window&) {
  ++loadEvents;
  return forms::kStatusOk;
}

// Reaches for a control that Form1 does not have, as a faulty handler would.
Status touchMissingControl(Runtime& runtime, Window& form) {
  // The hold is alive when the failing test below throws, so the stack unwinding has to drop it.
  // The test that clicks Command1 checks this by expecting holds() to be 0.
  const Hold hold(form);
  const ControlRef ref = runtime.control(form, "Label9");
  // Setting the property gives a failing status rather than an exception; test() turns it into the
  // error, so the return below is not reached.
  runtime.test(runtime.setVisible(ref, kTrue), ref, "Visible (set)");
  return forms::kStatusOk;
}

Status leadOnToForm2(Runtime& runtime, Window& form) { return screens::leadOn(runtime, form, "Form1"); }

// Window classes view their bindings through a span, so the table has static storage and outlives
// every fixture that uses it.
constexpr std::array<EventBinding, 1> kLeadOnBindings = {{
    {1, "Command1", EventKind::Click, &leadOnToForm2},
}};

constexpr std::array<EventBinding, 2> kForm1Bindings = {{
    {0, "Form", EventKind::Load, &countLoad},
    {1, "Command1", EventKind::Click, &touchMissingControl},
}};

// Runs the runtime against a scripted backend, on editable copies of two stored layouts. The
// classes view those copies and the runtime reads them at load time, so a test may spoil a byte or
// swap a binding table after construction, as long as it does so before the window is shown.
class RuntimeTest : public ::testing::Test {
 protected:
  // Observer and backend are connected before any test launches, so the calls of the launch itself
  // are recorded and clicks have somewhere to go.
  void SetUp() override {
    loadEvents = 0;
    runtime.setObserver(&recorder);
    backend.connect(runtime.events());
  }

  // Overwrite bytes in these copies but do not resize them: the classes hold views, which a
  // reallocation would leave dangling.
  std::vector<std::uint8_t> form1Copy{screens::form1Layout().begin(), screens::form1Layout().end()};
  std::vector<std::uint8_t> form2Copy{screens::form2Layout().begin(), screens::form2Layout().end()};
  std::array<WindowClass, 2> classes{{
      {"Form1", screens::kForm1ClassId, form1Copy, kForm1Bindings},
      {"Form2", screens::kForm2ClassId, form2Copy, {}},
  }};
  // Declaration order matters: the runtime is built from the backend and the classes, so it comes
  // last and is destroyed first.
  TestBackend backend;
  CallRecorder recorder;
  Runtime runtime{backend, classes};
};

TEST_F(RuntimeTest, LaunchBuildsTheStartupWindowAndRunsItsLoadEventOnce) {
  ASSERT_TRUE(runtime.launch());
  ASSERT_NE(backend.window("Form1"), nullptr);
  EXPECT_TRUE(backend.window("Form1")->shown);
  EXPECT_EQ(loadEvents, 1);
  // An empty slot shows that the launch creates the startup window alone; Form2 waits for its
  // first use.
  EXPECT_EQ(runtime.instanceSlot("Form2"), nullptr);
  EXPECT_EQ(runtime.loadedCount(), 1);
}

TEST_F(RuntimeTest, ShowingALoadedWindowBuildsNothing) {
  ASSERT_TRUE(runtime.launch());
  // The launch has already filled this slot, so this fetches the existing instance.
  Window& form1 = runtime.createOnFirstUse("Form1");
  EXPECT_EQ(runtime.show(form1).status(), forms::kStatusOk);
  EXPECT_EQ(recorder.count(Call::Load), 1);
  // One show comes from the launch and one from the call above, while the load count stays at 1.
  EXPECT_EQ(recorder.count(Call::Show), 2);
  EXPECT_EQ(loadEvents, 1);
}

TEST_F(RuntimeTest, UnloadKeepsTheDefaultInstanceAndALaterShowBuildsAfresh) {
  ASSERT_TRUE(runtime.launch());
  Window& form1 = runtime.createOnFirstUse("Form1");
  // Kept as a value, because the unload and the second show below give the same Window object a
  // different handle.
  const forms::WindowHandle firstHandle = form1.handle();
  EXPECT_EQ(runtime.createGlobalOnFirstUse().unload(form1).status(), forms::kStatusOk);
  EXPECT_FALSE(form1.loaded());
  // Unloading removes the backend's window but not the Window object, so references to the default
  // instance stay valid.
  EXPECT_EQ(runtime.instanceSlot("Form1"), &form1);
  EXPECT_EQ(backend.window("Form1"), nullptr);
  EXPECT_FALSE(runtime.ended()) << "only the event loop applies the end rule";

  EXPECT_EQ(runtime.show(form1).status(), forms::kStatusOk);
  EXPECT_NE(form1.handle(), firstHandle);
  // The second build runs the load event again: once at launch, once here.
  EXPECT_EQ(loadEvents, 2);
}

TEST_F(RuntimeTest, CreateOnFirstUseFillsEachSlotOnce) {
  Window& first = runtime.createOnFirstUse("Form2");
  Window& second = runtime.createOnFirstUse("Form2");
  EXPECT_EQ(&first, &second);
  // Creating an instance does not load it; that waits for a show.
  EXPECT_FALSE(first.loaded());
  EXPECT_EQ(&runtime.createGlobalOnFirstUse(), &runtime.createGlobalOnFirstUse());
  EXPECT_EQ(recorder.count(Call::CreateInstance), 1);
  EXPECT_EQ(recorder.count(Call::CreateGlobal), 1);
}

TEST_F(RuntimeTest, ClosingTheLastWindowEndsTheProgramWithExitCodeZero) {
  ASSERT_TRUE(runtime.launch());
  // close() delivers the user's close through the connected events. With no window left, the
  // runtime ends the program, and the backend is told to quit with the same code.
  ASSERT_TRUE(backend.close("Form1"));
  EXPECT_EQ(runtime.exitCode(), 0);
  EXPECT_EQ(backend.quitCode(), 0);
  EXPECT_TRUE(backend.liveWindowNames().empty());
}

TEST_F(RuntimeTest, StatusTestTurnsANegativeStatusIntoARuntimeError) {
  Window& form2 = runtime.createOnFirstUse("Form2");
  EXPECT_NO_THROW(runtime.test(forms::kStatusOk, form2, "Visible (set)"));
  // Just negative statuses are failures, so a positive one such as 7 passes like zero.
  EXPECT_NO_THROW(runtime.test(7, form2, "Visible (set)"));
  try {
    runtime.test(TestBackend::kInjectedFailure, form2, "Visible (set)");
    // Without this line the test would pass even if nothing were thrown, since the checks sit in
    // the catch block.
    FAIL() << "no run-time error";
  } catch (const RuntimeError& error) {
    EXPECT_EQ(error.status(), TestBackend::kInjectedFailure);
    EXPECT_EQ(error.object(), "Form2");
    EXPECT_EQ(error.operation(), "Visible (set)");
    // The message also gives the status as unsigned hexadecimal: -2147024809 plus 2^32 is
    // 2147942487, or 0x80070057.
    EXPECT_NE(std::string(error.what()).find("0x80070057"), std::string::npos) << error.what();
  }
}

TEST_F(RuntimeTest, ErrorInAHandlerIsReportedAndEndsTheProgramWithItsHoldsDropped) {
  ASSERT_TRUE(runtime.launch());
  // The click counts as delivered although its handler fails: the runtime catches the error and
  // reports it, so nothing is thrown back into the backend.
  ASSERT_TRUE(backend.click("Form1", "Command1"));
  ASSERT_EQ(backend.reportedErrors().size(), 1u);
  const std::string& report = backend.reportedErrors().front();
  EXPECT_NE(report.find("Form1.Label9"), std::string::npos) << report;
  EXPECT_NE(report.find("Visible (set)"), std::string::npos) << report;
  EXPECT_EQ(runtime.exitCode(), 1);
  EXPECT_TRUE(backend.liveWindowNames().empty());
  // The instance outlives the end of the program, so its hold count can still be read here.
  EXPECT_EQ(runtime.instanceSlot("Form1")->holds(), 0);
  EXPECT_EQ(runtime.openControlRefs(), 0);
}

TEST_F(RuntimeTest, ControlReferencesFailOnceTheirWindowIsGone) {
  Window& form2 = runtime.createOnFirstUse("Form2");
  Truth flag = kFalse;
  {
    // A reference can be taken before the window is loaded; it is using it that fails. The braces
    // release it before the window is shown.
    const ControlRef beforeLoad = runtime.control(form2, "Label1");
    EXPECT_EQ(runtime.visible(beforeLoad, flag).status(), forms::kStatusNotLoaded);
  }
  ASSERT_EQ(runtime.show(form2).status(), forms::kStatusOk);
  {
    // Taking a reference to an unknown name succeeds as well, and the first use reports the
    // missing control.
    const ControlRef missing = runtime.control(form2, "Picture1");
    EXPECT_EQ(runtime.visible(missing, flag).status(), forms::kStatusNoSuchControl);
    const ControlRef label = runtime.control(form2, "Label1");
    EXPECT_EQ(runtime.visible(label, flag).status(), forms::kStatusOk);
    EXPECT_EQ(flag, kTrue);
    // Label1 exists but is no timer, so the failure is about its kind and differs from the one for
    // a missing control.
    EXPECT_EQ(runtime.setInterval(label, 50).status(), forms::kStatusWrongKind);
    // Unload and show again while the reference is still open. The new window has a Label1 too,
    // yet the old reference must not attach itself to it.
    ASSERT_EQ(runtime.createGlobalOnFirstUse().unload(form2).status(), forms::kStatusOk);
    ASSERT_EQ(runtime.show(form2).status(), forms::kStatusOk);
    EXPECT_EQ(runtime.visible(label, flag).status(), forms::kStatusNotLoaded) << "a reference does not outlive its window";
  }
  EXPECT_EQ(runtime.openControlRefs(), 0);
  // Each reference taken was given back, including those whose calls failed.
  EXPECT_EQ(recorder.count(Call::Accessor), recorder.count(Call::Release));
}

TEST_F(RuntimeTest, BrokenStoredLayoutFailsTheShowWithTheReadersMessage) {
  // The class views this copy, so the change reaches the reader at the next show.
  form2Copy[0] = 0x00;  // magic
  Window& form2 = runtime.createOnFirstUse("Form2");
  const forms::Outcome shown = runtime.show(form2);
  EXPECT_EQ(shown.status(), forms::kStatusBrokenLayout);
  EXPECT_FALSE(form2.loaded());
  try {
    // The outcome carries the reader's message along with the status, and test() moves it into the
    // error's detail.
    runtime.test(shown, form2, "Visible (set)");
    FAIL() << "no run-time error";
  } catch (const RuntimeError& error) {
    EXPECT_NE(error.detail().find("stored layout"), std::string::npos) << error.detail();
    EXPECT_NE(error.detail().find("offset 0"), std::string::npos) << error.detail();
  }
  EXPECT_EQ(backend.window("Form2"), nullptr);
}

// Each failure's cause travels with its own status: later calls, failing or
// not, change nothing of what an earlier outcome reports, and a bare status
// reports no cause at all.
TEST_F(RuntimeTest, StatusTestReportsTheCauseOfTheCallItTestsAndNoOther) {
  form2Copy[0] = 0x00;  // magic
  Window& form2 = runtime.createOnFirstUse("Form2");
  // Kept while the launch, a failing set and a successful set follow. If the runtime held one
  // shared "last error", the report checked below would name the wrong cause.
  const forms::Outcome brokenShow = runtime.show(form2);
  ASSERT_TRUE(runtime.launch());
  Window& form1 = runtime.createOnFirstUse("Form1");
  const ControlRef missing = runtime.control(form1, "Label9");
  const forms::Outcome missingSet = runtime.setVisible(missing, kTrue);
  const ControlRef label = runtime.control(form1, "Label1");
  ASSERT_EQ(runtime.setVisible(label, kTrue).status(), forms::kStatusOk);

  // Runs the call and returns the error's text, or a fixed phrase if nothing was thrown, so a
  // missing error shows up as a plain mismatch.
  const auto reportOf = [](const auto& raise) {
    try {
      raise();
    } catch (const RuntimeError& error) {
      return std::string(error.what());
    }
    return std::string("no run-time error");
  };
  const std::string broken = reportOf([&] { runtime.test(brokenShow, form2, "Visible (set)"); });
  // rfind with position 0 can match at the very start alone, so this checks a prefix. The reader's
  // exact wording after it is left open.
  EXPECT_EQ(broken.rfind("run-time error -2 (0xFFFFFFFE) in Visible (set) of Form2: stored layout", 0), 0u) << broken;
  EXPECT_NE(broken.find("offset 0"), std::string::npos) << broken;
  EXPECT_EQ(reportOf([&] { runtime.test(missingSet, missing, "Visible (set)"); }),
            "run-time error -5 (0xFFFFFFFB) in Visible (set) of Form1.Label9: Form1 has no control Label9");
  // A bare status brings no cause, so the text stops after the object's name, with no colon, even
  // though two failures with causes came before.
  EXPECT_EQ(reportOf([&] { runtime.test(TestBackend::kInjectedFailure, form1, "Visible (set)"); }),
            "run-time error -2147024809 (0x80070057) in Visible (set) of Form1");
}

TEST_F(RuntimeTest, HandlerShowingABrokenLayoutEndsTheProgramWithTheReadersMessage) {
  // The last byte sits at offset size - 1, which the report has to name. The reader therefore gets
  // through everything before it first.
  form2Copy[form2Copy.size() - 1] = 0x05;  // the end marker
  classes[0].bindings = kLeadOnBindings;
  // The script stands in for the user and runs once start() has entered the event loop.
  backend.script([](TestBackend& b) { EXPECT_TRUE(b.click("Form1", "Command1")); });
  EXPECT_EQ(runtime.start(), 1);
  ASSERT_EQ(backend.reportedErrors().size(), 1u);
  const std::string& report = backend.reportedErrors().front();
  // The failing show happens in Form1's handler, yet the report names Form2, the object whose
  // status was tested.
  EXPECT_NE(report.find("Visible (set) of Form2"), std::string::npos) << report;
  EXPECT_NE(report.find("stored layout:"), std::string::npos) << report;
  EXPECT_NE(report.find("offset " + std::to_string(form2Copy.size() - 1)), std::string::npos) << report;
}

TEST_F(RuntimeTest, BrokenStartupWindowEndsTheProgramBeforeTheEventLoop) {
  // Flipping all eight bits changes the byte whatever its value, so the reader must refuse it.
  form1Copy[60] ^= 0xFF;  // a reserved byte
  // The script runs from the event loop, so reaching it at all is the failure.
  backend.script([](TestBackend&) { ADD_FAILURE() << "the event loop ran"; });
  EXPECT_EQ(runtime.start(), 1);
  ASSERT_EQ(backend.reportedErrors().size(), 1u);
  EXPECT_NE(backend.reportedErrors().front().find("stored layout:"), std::string::npos);
}

TEST_F(RuntimeTest, StartReturnsTheExitCodeOfAnErrorInAHandler) {
  // Here Command1 has the handler that reaches for Label9; its error must come out as the result
  // of start().
  backend.script([](TestBackend& b) { EXPECT_TRUE(b.click("Form1", "Command1")); });
  EXPECT_EQ(runtime.start(), 1);
}

TEST_F(RuntimeTest, LayoutOfAnotherClassIsRefused) {
  // These bytes are a well-formed layout, so the reader accepts them and it is the class id that
  // fails to match.
  classes[1].layout = screens::form1Layout();
  Window& form2 = runtime.createOnFirstUse("Form2");
  EXPECT_EQ(runtime.show(form2).status(), forms::kStatusClassMismatch);
  EXPECT_FALSE(form2.loaded());
}

TEST_F(RuntimeTest, BindingToAControlTheLayoutLacksFailsTheLoad) {
  // Form2's layout has no Command2. The load reports this with the same status as an unreadable
  // layout.
  const std::array<EventBinding, 1> bindings = {{{2, "Command2", EventKind::Click, &countLoad}}};
  classes[1].bindings = bindings;
  Window& form2 = runtime.createOnFirstUse("Form2");
  EXPECT_EQ(runtime.show(form2).status(), forms::kStatusBrokenLayout);
}

TEST_F(RuntimeTest, FailedCreateLeavesTheWindowUnloaded) {
  // The injected failure is used up by one call, which is why the second show below can succeed.
  backend.failCall(TestBackend::Op::CreateWindow, "Form2");
  Window& form2 = runtime.createOnFirstUse("Form2");
  EXPECT_EQ(runtime.show(form2).status(), TestBackend::kInjectedFailure);
  EXPECT_FALSE(form2.loaded());
  EXPECT_EQ(runtime.show(form2).status(), forms::kStatusOk) << "a later show tries again";
}

// ---------------------------------------------------------------------------
// Handlers of the test's own on a small project

// Form1 leading on to Form2 as the chain does, and Form3, on their real
// stored layouts; each test binds the handlers it needs.
class ProjectTest : public ::testing::Test {
 protected:
  void SetUp() override {
    runtime.setObserver(&recorder);
    backend.connect(runtime.events());
  }

  // Binds the class in `slot` to these handlers alone (three at most).
  void bind(std::size_t slot, std::initializer_list<EventBinding> classBindings) {
    // The braced list lives no longer than the call, so its entries are copied into the fixture.
    // The span then covers just the entries given, leaving out blank or older ones behind them.
    std::copy(classBindings.begin(), classBindings.end(), bindings[slot].begin());
    classes[slot].bindings = std::span<const EventBinding>(bindings[slot]).first(classBindings.size());
  }

  // What the recorder saw of these kinds of call, as "Hold Form3".
  std::vector<std::string> steps(std::initializer_list<Call> kinds) const {
    // Keeps the order in which the calls happened, which the tests compare as well as the calls
    // themselves.
    std::vector<std::string> found;
    for (const auto& record : recorder.calls) {
      if (std::find(kinds.begin(), kinds.end(), record.call) != kinds.end()) {
        found.push_back(nameOf(record.call) + " " + record.object);
      }
    }
    return found;
  }

  // Covers the kinds the tests ask steps() for; another kind would come out as "?" and fail the
  // comparison.
  static std::string nameOf(Call call) {
    switch (call) {
      case Call::Hold: return "Hold";
      case Call::Drop: return "Drop";
      case Call::Load: return "Load";
      case Call::Show: return "Show";
      case Call::RuntimeError: return "RuntimeError";
      default: return "?";
    }
  }

  // The full end state after an error: exactly one report, exit code 1 in both runtime and
  // backend, no live windows, no holds and no open references.
  void expectEndedBy(const std::string& report) const {
    EXPECT_EQ(backend.reportedErrors(), std::vector<std::string>{report});
    EXPECT_EQ(runtime.exitCode(), 1);
    EXPECT_EQ(backend.quitCode(), 1);
    EXPECT_TRUE(backend.liveWindowNames().empty());
    for (const char* name : {"Form1", "Form2", "Form3"}) {
      // A slot is null for a window the test did not use, so there is nothing to check.
      if (const Window* window = runtime.instanceSlot(name)) {
        EXPECT_EQ(window->holds(), 0) << name;
      }
    }
    EXPECT_EQ(runtime.openControlRefs(), 0);
  }

  // Searches the backend's history, since after an error the windows are gone and the live list
  // cannot tell whether one was ever shown.
  bool shownByTheBackend(const std::string& window) const {
    return std::any_of(backend.records().begin(), backend.records().end(), [&](const TestBackend::Record& record) {
      return record.op == TestBackend::Op::ShowWindow && record.target == window;
    });
  }

  // Storage behind the spans that bind() sets, one row for each class. It is declared before the
  // classes and the runtime so that it outlives them.
  std::array<std::array<EventBinding, 3>, 3> bindings{};
  std::array<WindowClass, 3> classes{{
      {"Form1", screens::kForm1ClassId, screens::form1Layout(), kLeadOnBindings},
      {"Form2", screens::kForm2ClassId, screens::form2Layout(), {}},
      {"Form3", screens::kForm3ClassId, screens::form3Layout(), {}},
  }};
  TestBackend backend;
  CallRecorder recorder;
  Runtime runtime{backend, classes};
};

// ---------------------------------------------------------------------------
// A handler's own status

// What a failing handler of the tests returns, or fails its status test with.
constexpr Status kHandlerFailure = -13;

// The hold drops as the function returns, before the runtime sees the status. The recorded order
// is Hold, Drop, RuntimeError.
Status returnFailure(Runtime&, Window& form) {
  const Hold hold(form);
  return kHandlerFailure;
}

// The error is recorded while the hold is still alive, and unwinding drops it afterwards: Hold,
// RuntimeError, Drop.
Status raiseFailure(Runtime& runtime, Window& form) {
  const Hold hold(form);
  runtime.test(kHandlerFailure, form, "Visible (set)");
  return forms::kStatusOk;
}

// A handler either returns the failing status or fails a status test with
// it; both must end the program the same way. The report names the handler
// for a returned status, the operation tested for a raised one.
struct HandlerCase {
  const char* name;
  forms::Handler handler;
  const char* operation;  // nullptr: the handler's own name
  // The handler's hold on its window, its drop and the error, in their order.
  std::array<Call, 3> holdAndError;
};

// GoogleTest finds this by argument lookup and prints the case's name instead of its raw bytes.
void PrintTo(const HandlerCase& c, std::ostream* os) { *os << c.name; }

class HandlerStatusTest : public ProjectTest, public ::testing::WithParamInterface<HandlerCase> {
 protected:
  // Builds the exact text expected. -13 plus 2^32 is 0xFFFFFFF3; the operation is the case's own,
  // or the handler's name where the case has none.
  std::string report(const char* handlerName, const std::string& window) const {
    const char* operation = GetParam().operation != nullptr ? GetParam().operation : handlerName;
    return "run-time error -13 (0xFFFFFFF3) in " + std::string(operation) + " of " + window;
  }

  std::vector<std::string> holdAndError(const std::string& window) const {
    std::vector<std::string> expected;
    for (Call call : GetParam().holdAndError) expected.push_back(nameOf(call) + " " + window);
    return expected;
  }
};

TEST_P(HandlerStatusTest, FailingClickHandlerEndsTheProgram) {
  bind(0, {{1, "Command1", EventKind::Click, GetParam().handler}});
  ASSERT_TRUE(runtime.launch());
  ASSERT_TRUE(backend.click("Form1", "Command1"));
  expectEndedBy(report("Command1_Click", "Form1"));
  EXPECT_EQ(steps({Call::Hold, Call::Drop, Call::RuntimeError}), holdAndError("Form1"));
}

TEST_P(HandlerStatusTest, FailingTimerHandlerEndsTheProgramAndItsTimer) {
  // The class in slot 0 is the startup window. Copy first and bind second, or the copy would
  // overwrite the new bindings.
  classes[0] = classes[2];  // Form3, whose Timer1 ticks, starts
  bind(0, {{10, "Timer1", EventKind::Timer, GetParam().handler}});
  ASSERT_TRUE(runtime.launch());
  ASSERT_TRUE(backend.tick("Form3"));
  expectEndedBy(report("Timer1_Timer", "Form3"));
  EXPECT_EQ(steps({Call::Hold, Call::Drop, Call::RuntimeError}), holdAndError("Form3"));
  // The timer went with its window, so there is nothing left to tick.
  EXPECT_FALSE(backend.tick("Form3"));
}

// The load runs inside the show of the click handler that leads on to Form2:
// the error leaves through that show, so Form2 is never shown, and the click
// handler's own hold drops after it.
TEST_P(HandlerStatusTest, FailingLoadHandlerFailsTheShowThatLoadedTheWindow) {
  bind(1, {{0, "Form", EventKind::Load, GetParam().handler}});
  ASSERT_TRUE(runtime.launch());
  // Forgets the launch, so that the steps compared below begin with the click.
  recorder.calls.clear();
  ASSERT_TRUE(backend.click("Form1", "Command1"));
  expectEndedBy(report("Form_Load", "Form2"));
  EXPECT_FALSE(shownByTheBackend("Form2"));
  // For the returned status the whole list is Hold, Hold, Drop of Form1, Load, Hold, Drop,
  // RuntimeError of Form2, and Drop of Form1. Show is among the kinds asked for, so its absence
  // proves that the load failed first.
  std::vector<std::string> expected = {"Hold Form1", "Hold Form1", "Drop Form1", "Load Form2"};
  for (const std::string& step : holdAndError("Form2")) expected.push_back(step);
  expected.push_back("Drop Form1");
  EXPECT_EQ(steps({Call::Hold, Call::Drop, Call::Load, Call::Show, Call::RuntimeError}), expected);
}

TEST_P(HandlerStatusTest, FailingLoadHandlerOfTheStartupWindowEndsTheProgramBeforeTheEventLoop) {
  bind(0, {{0, "Form", EventKind::Load, GetParam().handler}});
  backend.script([](TestBackend&) { ADD_FAILURE() << "the event loop ran"; });
  EXPECT_EQ(runtime.start(), 1);
  expectEndedBy(report("Form_Load", "Form1"));
  EXPECT_FALSE(shownByTheBackend("Form1"));
}

// Runs each of the four tests above with both handlers. The two cases differ in the operation
// reported and in whether the drop comes before or after the error.
INSTANTIATE_TEST_SUITE_P(
    Runtime, HandlerStatusTest,
    ::testing::Values(
        HandlerCase{"Returned", &returnFailure, nullptr, {Call::Hold, Call::Drop, Call::RuntimeError}},
        HandlerCase{"Raised", &raiseFailure, "Visible (set)", {Call::Hold, Call::RuntimeError, Call::Drop}}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

// ---------------------------------------------------------------------------
// While a run-time error is reported

int clicksHandled = 0;
int ticksHandled = 0;

Status countClick(Runtime&, Window&) {
  ++clicksHandled;
  return forms::kStatusOk;
}

// Fails on each tick, so the first one starts the report during which the test sends further
// events.
Status countTickAndFail(Runtime&, Window&) {
  ++ticksHandled;
  return kHandlerFailure;
}

// A platform may go on delivering while the report shows (a message box runs
// its own message loop): a tick that was queued, a click, a close. None of
// them reaches a handler or unloads a window, so the program ends as the
// error ends it.
TEST_F(ProjectTest, EventsDeliveredWhileAnErrorIsReportedReachNoHandler) {
  // The fixture does not reset these two counters, so the test does it.
  clicksHandled = 0;
  ticksHandled = 0;
  classes[0] = classes[2];  // Form3, whose Timer1 ticks, starts
  bind(0, {{10, "Timer1", EventKind::Timer, &countTickAndFail}, {11, "Command1", EventKind::Click, &countClick}});
  ASSERT_TRUE(runtime.launch());
  const Window& form3 = *runtime.instanceSlot("Form3");
  // Looked up while Form3 is still loaded, because the callback needs the index to send its tick.
  const forms::ControlIndex timer = form3.description()->findControl("Timer1")->index;
  backend.whileReporting([&](TestBackend& b) {
    // Sent straight to the runtime's events, like a tick that was already queued when the error
    // arose.
    runtime.events().tick(form3.handle(), timer);
    // True says that the backend passed the click on, not that a handler ran; clicksHandled below
    // shows that none did.
    EXPECT_TRUE(b.click("Form3", "Command1"));
    EXPECT_TRUE(b.close("Form3"));
    // The close was delivered too, but the window must stay until the report is over.
    EXPECT_EQ(b.liveWindowNames(), std::vector<std::string>{"Form3"});
  });
  ASSERT_TRUE(backend.tick("Form3"));
  // Just the tick that failed is counted. Had the nested one reached the handler, there would be a
  // second tick and a second report.
  EXPECT_EQ(ticksHandled, 1);
  EXPECT_EQ(clicksHandled, 0);
  EXPECT_EQ(backend.reportedErrors().size(), 1u);
  EXPECT_EQ(runtime.exitCode(), 1);
  EXPECT_EQ(backend.quitCode(), 1);
}

}  // namespace
