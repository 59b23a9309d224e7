#include "forms/runtime.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

#include "forms/layout_reader.h"

namespace quastrum::forms {

namespace {

// The title of the error report, like the program's own name on the desktop.
constexpr const char* kErrorTitle = "Quastrum";

// The exit code of a program ended by a run-time error.
constexpr int kRuntimeErrorExitCode = 1;

// The window's own entry in its list of controls.
constexpr std::string_view kFormEntry = "Form";

std::string_view eventName(EventKind event) {
  switch (event) {
    case EventKind::Click: return "Click";
    case EventKind::Load: return "Load";
    case EventKind::Timer: return "Timer";
  }
  return "?";
}

// "Command1_Click", "Form_Load", "Timer1_Timer": the name of the bound control
// and of the event. The load has checked that the window's own events are
// bound to its entry "Form".
std::string handlerName(const EventBinding& binding) {
  std::string name(binding.controlName);
  name += '_';
  name += eventName(binding.event);
  return name;
}

}  // namespace

// Marks the runtime busy for the length of one event.
class Runtime::Dispatch {
 public:
  explicit Dispatch(bool& busy) : busy_(busy) { busy_ = true; }
  ~Dispatch() { busy_ = false; }
  Dispatch(const Dispatch&) = delete;
  Dispatch& operator=(const Dispatch&) = delete;

 private:
  bool& busy_;
};

// ---------------------------------------------------------------------------
// Holds, references and the global service object

Hold::Hold(Window& window) : window_(&window) {
  ++window_->holds_;
  window_->runtime_->record(Call::Hold, window_->name());
}

Hold::~Hold() {
  --window_->holds_;
  window_->runtime_->record(Call::Drop, window_->name());
}

ControlRef::ControlRef(Runtime& runtime, Window& window, std::string_view name)
    : runtime_(&runtime), window_(&window), name_(name) {
  if (const WindowDescription* description = window.description()) {
    control_ = description->findControl(name);
    handle_ = window.handle();
  }
  ++runtime_->openRefs_;
  runtime_->record(Call::Accessor, *this);
}

ControlRef::~ControlRef() {
  --runtime_->openRefs_;
  runtime_->record(Call::Release, *this);
}

std::string ControlRef::qualifiedName() const {
  std::string text(window_->name());
  text += '.';
  text += name_;
  return text;
}

Outcome Global::unload(Window& window) { return runtime_->unload(window); }

// ---------------------------------------------------------------------------
// Start and slots

Runtime::Runtime(Backend& backend, std::span<const WindowClass> project)
    : backend_(backend), project_(project), slots_(project.size()) {
  if (project.empty()) throw std::invalid_argument("forms runtime: the project has no window class");
}

Runtime::~Runtime() {
  for (const auto& window : slots_) {
    if (window && window->loaded()) backend_.destroyWindow(window->handle_);
  }
}

int Runtime::start() {
  if (!launch()) return *exitCode_;
  const int code = backend_.runEventLoop(*this);
  return exitCode_.value_or(code);
}

bool Runtime::launch() {
  const Dispatch dispatch(busy_);
  try {
    Window& first = createOnFirstUse(project_.front().name);
    test(show(first), first, "Visible (set)");
  } catch (const RuntimeError& error) {
    endWithError(error);
  } catch (const std::exception& error) {
    endWithError(RuntimeError(kStatusBackendFailure, std::string(project_.front().name), "start", error.what()));
  }
  return !ended();
}

Window& Runtime::createOnFirstUse(std::string_view className) {
  for (std::size_t i = 0; i < project_.size(); ++i) {
    if (project_[i].name != className) continue;
    if (!slots_[i]) {
      slots_[i].reset(new Window(*this, project_[i]));
      record(Call::CreateInstance, className);
    }
    return *slots_[i];
  }
  throw std::invalid_argument("forms runtime: no window class named " + std::string(className));
}

Global& Runtime::createGlobalOnFirstUse() {
  if (!global_) {
    global_.reset(new Global(*this));
    record(Call::CreateGlobal, "Global");
  }
  return *global_;
}

Window* Runtime::instanceSlot(std::string_view className) const {
  for (std::size_t i = 0; i < project_.size(); ++i) {
    if (project_[i].name == className) return slots_[i].get();
  }
  return nullptr;
}

int Runtime::loadedCount() const {
  return static_cast<int>(std::count_if(slots_.begin(), slots_.end(),
                                        [](const auto& window) { return window && window->loaded(); }));
}

// ---------------------------------------------------------------------------
// Loading, showing and unloading windows

Outcome Runtime::show(Window& window) {
  Outcome outcome;
  if (!window.loaded()) outcome = load(window);
  if (!failed(outcome)) {
    const Status status = backend_.showWindow(window.handle_);
    if (failed(status)) outcome = Outcome(status, "the platform could not show the window");
  }
  record(Call::Show, window.name(), outcome.status());
  return outcome;
}

// Builds the window from its stored layout, then raises its load event. A
// run-time error of the load handler, raised inside it or returned by it,
// leaves through here as it is, and so through the show that loaded the window.
Outcome Runtime::load(Window& window) {
  Outcome outcome = buildDescription(window);
  if (!failed(outcome)) outcome = createNativeWindow(window);
  if (!failed(outcome)) outcome = startTimers(window);
  if (failed(outcome)) {
    if (window.handle_ != 0 && window.description_) backend_.destroyWindow(window.handle_);
    window.description_.reset();
    window.handle_ = 0;
    return outcome;
  }
  record(Call::Load, window.name());
  raiseLoadEvent(window);
  return kStatusOk;
}

Outcome Runtime::buildDescription(Window& window) {
  const WindowClass& windowClass = window.windowClass();
  LayoutResult result = readLayout(windowClass.layout);
  if (!result.ok()) return Outcome(kStatusBrokenLayout, result.error().message());
  WindowDescription description = std::move(result).value();
  if (description.classId != windowClass.classId || description.name != windowClass.name) {
    return Outcome(kStatusClassMismatch,
                   "the stored layout of " + std::string(windowClass.name) + " belongs to another window class");
  }
  for (const EventBinding& binding : windowClass.bindings) {
    const bool isForm = binding.control == 0 && binding.controlName == kFormEntry;
    const bool matches = std::any_of(description.controls.begin(), description.controls.end(),
                                     [&](const ControlDescription& control) {
                                       return control.index == binding.control && control.name == binding.controlName;
                                     });
    if (!isForm && !matches) {
      return Outcome(kStatusBrokenLayout, "the stored layout has no control " + std::string(binding.controlName) +
                                              " at index " + std::to_string(binding.control) +
                                              " for its event handler");
    }
  }
  window.description_ = std::move(description);
  return kStatusOk;
}

Outcome Runtime::createNativeWindow(Window& window) {
  window.handle_ = nextHandle_++;
  const Status status = backend_.createWindow(window.handle_, *window.description_);
  if (!failed(status)) return status;
  window.handle_ = 0;
  return Outcome(status, "the platform could not create the window");
}

// A timer ticks every interval from the load of its window on.
Outcome Runtime::startTimers(Window& window) {
  for (const ControlDescription& control : window.description_->controls) {
    if (control.kind != ControlKind::Timer || control.interval.value_or(0) == 0) continue;
    const Status status = backend_.setTimer(window.handle_, control.index, *control.interval);
    if (failed(status)) return Outcome(status, "the platform could not start timer " + control.name);
  }
  return kStatusOk;
}

void Runtime::raiseLoadEvent(Window& window) {
  if (const EventBinding* binding = findBinding(window, 0, EventKind::Load)) callHandler(*binding, window);
}

Outcome Runtime::unload(Window& window) {
  Outcome outcome;
  if (window.loaded()) {
    const Status status = backend_.destroyWindow(window.handle_);
    if (failed(status)) {
      outcome = Outcome(status, "the platform could not destroy the window");
    } else {
      window.description_.reset();
      window.handle_ = 0;
    }
  }
  record(Call::Unload, window.name(), outcome.status());
  return outcome;
}

// ---------------------------------------------------------------------------
// Controls

ControlRef Runtime::control(Window& window, std::string_view controlName) {
  return ControlRef(*this, window, controlName);
}

// The control the reference stands for, if its window is still the one it was
// taken from; otherwise the failure is left in `outcome`.
const ControlDescription* Runtime::controlOf(const ControlRef& ref, Outcome& outcome) {
  if (!ref.window_->loaded() || ref.handle_ != ref.window_->handle_) {
    outcome = Outcome(kStatusNotLoaded, std::string(ref.window_->name()) + " is not loaded");
    return nullptr;
  }
  if (ref.control_ == nullptr) {
    outcome = Outcome(kStatusNoSuchControl, std::string(ref.window_->name()) + " has no control " + ref.name_);
    return nullptr;
  }
  return ref.control_;
}

// As controlOf(), for a control that has a visible flag (a timer has none).
const ControlDescription* Runtime::flaggedControlOf(const ControlRef& ref, Outcome& outcome) {
  const ControlDescription* control = controlOf(ref, outcome);
  if (control != nullptr && control->kind == ControlKind::Timer) {
    outcome = Outcome(kStatusWrongKind, "a timer has no visible flag");
    return nullptr;
  }
  return control;
}

Outcome Runtime::visible(const ControlRef& ref, Truth& flag) {
  Outcome outcome;
  if (const ControlDescription* control = flaggedControlOf(ref, outcome)) {
    bool shown = false;
    const Status status = backend_.controlVisible(ref.handle_, control->index, shown);
    if (failed(status)) {
      outcome = Outcome(status, "the platform could not read the visible flag");
    } else {
      flag = toTruth(shown);
    }
  }
  record(Call::GetVisible, ref, outcome.status());
  return outcome;
}

Outcome Runtime::setVisible(const ControlRef& ref, Truth flag) {
  Outcome outcome;
  if (const ControlDescription* control = flaggedControlOf(ref, outcome)) {
    const Status status = backend_.setControlVisible(ref.handle_, control->index, isTrue(flag));
    if (failed(status)) outcome = Outcome(status, "the platform could not set the visible flag");
  }
  record(Call::SetVisible, ref, outcome.status());
  return outcome;
}

Outcome Runtime::setInterval(const ControlRef& ref, std::int32_t milliseconds) {
  Outcome outcome;
  if (const ControlDescription* control = controlOf(ref, outcome)) {
    if (control->kind != ControlKind::Timer) {
      outcome = Outcome(kStatusWrongKind, ref.name_ + " is not a timer");
    } else if (milliseconds < 0) {
      outcome = Outcome(kStatusInvalidValue, "a timer interval cannot be negative");
    } else {
      const Status status = backend_.setTimer(ref.handle_, control->index, static_cast<std::uint32_t>(milliseconds));
      if (failed(status)) outcome = Outcome(status, "the platform could not set the timer");
    }
  }
  record(Call::SetInterval, ref, outcome.status());
  return outcome;
}

// ---------------------------------------------------------------------------
// The status test

void Runtime::test(const Outcome& outcome, const ControlRef& object, std::string_view operation) {
  if (failed(outcome)) raise(outcome, object.qualifiedName(), operation);
}

void Runtime::test(const Outcome& outcome, const Window& object, std::string_view operation) {
  if (failed(outcome)) raise(outcome, std::string(object.name()), operation);
}

void Runtime::test(const Outcome& outcome, const Global&, std::string_view operation) {
  if (failed(outcome)) raise(outcome, "Global", operation);
}

void Runtime::raise(const Outcome& outcome, std::string object, std::string_view operation) {
  record(Call::RuntimeError, object, outcome.status());
  throw RuntimeError(outcome.status(), std::move(object), std::string(operation), outcome.detail());
}

// ---------------------------------------------------------------------------
// Events and the end rule

void Runtime::click(WindowHandle window, ControlIndex control) { deliver(window, control, EventKind::Click); }

void Runtime::tick(WindowHandle window, ControlIndex timer) { deliver(window, timer, EventKind::Timer); }

// Closing a window runs none of the program's code: the window unloads, and
// the program ends if it was the last one.
void Runtime::closeRequested(WindowHandle handle) {
  if (!accepting()) return;
  Window* window = windowByHandle(handle);
  if (window == nullptr) return;
  const Dispatch dispatch(busy_);
  const Outcome outcome = unload(*window);
  if (failed(outcome)) {
    endWithError(RuntimeError(outcome.status(), std::string(window->name()), "Unload", outcome.detail()));
    return;
  }
  endIfNoWindowLoaded();
}

// Events are handled one at a time: one that a platform delivers while a
// handler runs (from a nested message loop, say) is dropped, and so is one
// queued before its window unloaded.
void Runtime::deliver(WindowHandle handle, ControlIndex control, EventKind event) {
  if (!accepting()) return;
  Window* window = windowByHandle(handle);
  if (window == nullptr) return;
  const EventBinding* binding = findBinding(*window, control, event);
  if (binding == nullptr) return;
  const Dispatch dispatch(busy_);
  if (runHandler(*binding, *window)) endIfNoWindowLoaded();
}

// Runs a handler; a run-time error (or any other failure that leaves it)
// ends the program. Returns false if it did.
bool Runtime::runHandler(const EventBinding& binding, Window& window) {
  try {
    callHandler(binding, window);
    return true;
  } catch (const RuntimeError& error) {
    endWithError(error);
  } catch (const std::exception& error) {
    endWithError(RuntimeError(kStatusBackendFailure, std::string(window.name()), "event handler", error.what()));
  }
  return false;
}

// A handler's status is tested like that of any other call: a negative one is
// a run-time error of the window of the event, in the handler. The handler has
// returned by then, so its holds are already dropped.
void Runtime::callHandler(const EventBinding& binding, Window& window) {
  const Status status = binding.handler(*this, window);
  if (failed(status)) test(status, window, handlerName(binding));
}

const EventBinding* Runtime::findBinding(const Window& window, ControlIndex control, EventKind event) const {
  for (const EventBinding& binding : window.windowClass().bindings) {
    if (binding.control == control && binding.event == event) return &binding;
  }
  return nullptr;
}

Window* Runtime::windowByHandle(WindowHandle handle) const {
  for (const auto& window : slots_) {
    if (window && window->loaded() && window->handle_ == handle) return window.get();
  }
  return nullptr;
}

void Runtime::endIfNoWindowLoaded() {
  if (!ended() && loadedCount() == 0) end(0);
}

// The timers stop before the report and ending_ turns every event away
// while it shows, so that nothing of the program runs while the user reads
// it; the windows stay until it has been seen.
void Runtime::endWithError(const RuntimeError& error) {
  if (ended() || ending_) return;
  ending_ = true;
  stopAllTimers();
  backend_.reportError(kErrorTitle, error.what());
  for (const auto& window : slots_) {
    if (window && window->loaded() && !failed(backend_.destroyWindow(window->handle_))) {
      window->description_.reset();
      window->handle_ = 0;
    }
  }
  end(kRuntimeErrorExitCode);
}

void Runtime::stopAllTimers() {
  for (const auto& window : slots_) {
    if (!window || !window->loaded()) continue;
    for (const ControlDescription& control : window->description_->controls) {
      if (control.kind == ControlKind::Timer) backend_.setTimer(window->handle_, control.index, 0);
    }
  }
}

void Runtime::end(int exitCode) {
  exitCode_ = exitCode;
  record(Call::End, "", exitCode);
  backend_.quit(exitCode);
}

// ---------------------------------------------------------------------------
// Trace

void Runtime::record(Call call, std::string_view object, Status status) {
  if (observer_ != nullptr) observer_->onCall(CallRecord{call, std::string(object), status});
}

void Runtime::record(Call call, const ControlRef& ref, Status status) {
  if (observer_ != nullptr) observer_->onCall(CallRecord{call, ref.qualifiedName(), status});
}

}  // namespace quastrum::forms
