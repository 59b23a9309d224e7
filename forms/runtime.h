#pragma once

// The forms runtime: default instances, the global service object, loading
// windows from their stored layouts, the operations the handlers call, event
// delivery and the end rule. It draws nothing itself; a Backend does.
//
// Holds, control references and 16-bit truth values are more than five fixed
// windows need; they exist because the handlers make the program's calls one
// for one, and three things rely on them. A run-time error drops a handler's
// holds in the reverse order of taking them, before it is reported. Each
// control accessor call yields a reference for one read or one set, released
// right after: the tick's call-by-call tests and the benchmarks count these
// calls, so Timer1_Timer takes a fresh reference for every read and every set
// and must not become a loop over an index of its own. Only -1 reads as true,
// which the cycle's test of a visible flag for equality with true relies on.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "forms/backend.h"
#include "forms/layout.h"
#include "forms/status.h"

namespace quastrum::forms {

class Runtime;
class Window;

enum class EventKind { Click, Load, Timer };

// Every handler is called with the window of its event and returns status 0;
// the runtime tests that status as it tests any other.
using Handler = Status (*)(Runtime& runtime, Window& window);

// Binds one event of one control (index 0: the window itself) to a handler.
// The name is checked against the block at that index when the window loads.
struct EventBinding {
  ControlIndex control = 0;
  std::string_view controlName;
  EventKind event = EventKind::Click;
  Handler handler = nullptr;
};

// One window class of the project: its name, the identifier its layout's
// header must carry, the stored layout and its event bindings.
struct WindowClass {
  std::string_view name;
  Guid classId{};
  std::span<const std::uint8_t> layout;
  std::span<const EventBinding> bindings;
};

// A window class's default instance. It lives in its slot for the whole run;
// loading builds its on-screen window, unloading destroys that and keeps this.
class Window {
 public:
  const WindowClass& windowClass() const { return *class_; }
  std::string_view name() const { return class_->name; }
  bool loaded() const { return description_.has_value(); }
  int holds() const { return holds_; }
  // The description it was built from, while loaded.
  const WindowDescription* description() const { return description_ ? &*description_ : nullptr; }
  WindowHandle handle() const { return handle_; }

 private:
  friend class Runtime;
  friend class Hold;
  Window(Runtime& runtime, const WindowClass& windowClass) : runtime_(&runtime), class_(&windowClass) {}

  Runtime* runtime_;
  const WindowClass* class_;
  std::optional<WindowDescription> description_;
  WindowHandle handle_ = 0;
  int holds_ = 0;
};

// The runtime's one program-wide object; the handlers use it to unload windows.
class Global {
 public:
  Outcome unload(Window& window);

 private:
  friend class Runtime;
  explicit Global(Runtime& runtime) : runtime_(&runtime) {}
  Runtime* runtime_;
};

// A hold on a window, dropped when it goes out of scope (also when a
// run-time error leaves the handler).
class Hold {
 public:
  explicit Hold(Window& window);
  ~Hold();
  Hold(const Hold&) = delete;
  Hold& operator=(const Hold&) = delete;

 private:
  Window* window_;
};

// The reference that one control accessor call yields; released when it goes
// out of scope. It serves one read or one set.
class ControlRef {
 public:
  ~ControlRef();
  ControlRef(const ControlRef&) = delete;
  ControlRef& operator=(const ControlRef&) = delete;

  // "Form3.Picture4"
  std::string qualifiedName() const;

 private:
  friend class Runtime;
  ControlRef(Runtime& runtime, Window& window, std::string_view name);
  Runtime* runtime_;
  Window* window_;
  std::string name_;
  // The control in the window as it was loaded when the reference was taken;
  // null when the window was not loaded or has no such control.
  const ControlDescription* control_ = nullptr;
  WindowHandle handle_ = 0;
};

// What the runtime did, for tests and traces: one record per operation.
enum class Call {
  CreateInstance,  // a default instance created in its slot
  CreateGlobal,    // the global service object created in its slot
  Hold,
  Drop,
  Accessor,
  Release,
  GetVisible,
  SetVisible,
  SetInterval,
  Unload,
  Show,
  Load,            // a window built from its stored layout
  RuntimeError,
  End,
};

struct CallRecord {
  Call call;
  std::string object;  // "Form3", "Form3.Picture4", "Global"
  Status status = kStatusOk;
};

class RuntimeObserver {
 public:
  virtual void onCall(const CallRecord& record) = 0;

 protected:
  ~RuntimeObserver() = default;
};

class Runtime : private BackendEvents {
 public:
  // The first class of the project is the start-up window.
  Runtime(Backend& backend, std::span<const WindowClass> project);
  ~Runtime();
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;

  // Loads and shows the start-up window, then runs the event loop until no
  // window is loaded or a run-time error ends the program. Returns the exit code.
  int start();
  // The first half of start(): loads and shows the start-up window. False if
  // a run-time error ended the program already.
  bool launch();

  // Where the backend delivers clicks, ticks and close requests.
  BackendEvents& events() { return *this; }

  // Create on first use: fills the slot if it is empty and returns what it holds.
  Window& createOnFirstUse(std::string_view className);
  Global& createGlobalOnFirstUse();
  // The slot's content, without creating anything.
  Window* instanceSlot(std::string_view className) const;

  // Sets the window's visible flag to true: loads it from its stored layout
  // if it is not loaded (its load event runs), then shows it.
  Outcome show(Window& window);

  // The control accessor. It has no status; a control that the loaded window
  // lacks yields a reference whose every operation fails.
  ControlRef control(Window& window, std::string_view controlName);

  Outcome visible(const ControlRef& control, Truth& flag);
  Outcome setVisible(const ControlRef& control, Truth flag);
  Outcome setInterval(const ControlRef& control, std::int32_t milliseconds);

  // The status test: a negative status raises a RuntimeError that carries the
  // status, the object, the operation and the outcome's detail.
  void test(const Outcome& outcome, const ControlRef& object, std::string_view operation);
  void test(const Outcome& outcome, const Window& object, std::string_view operation);
  void test(const Outcome& outcome, const Global& object, std::string_view operation);

  // How many windows are loaded, and whether the program has ended.
  int loadedCount() const;
  bool ended() const { return exitCode_.has_value(); }
  std::optional<int> exitCode() const { return exitCode_; }
  // Control references not yet released (0 between events).
  int openControlRefs() const { return openRefs_; }

  void setObserver(RuntimeObserver* observer) { observer_ = observer; }

 private:
  friend class Global;
  friend class Hold;
  friend class ControlRef;

  class Dispatch;

  // BackendEvents
  void click(WindowHandle window, ControlIndex control) override;
  void tick(WindowHandle window, ControlIndex timer) override;
  void closeRequested(WindowHandle window) override;

  Outcome unload(Window& window);
  Outcome load(Window& window);
  Outcome buildDescription(Window& window);
  Outcome createNativeWindow(Window& window);
  Outcome startTimers(Window& window);
  void raiseLoadEvent(Window& window);
  void callHandler(const EventBinding& binding, Window& window);

  void deliver(WindowHandle handle, ControlIndex control, EventKind event);
  bool runHandler(const EventBinding& binding, Window& window);
  // No event reaches a handler, and no close request unloads a window, once
  // the program has ended, while a run-time error is being reported (a
  // platform may deliver from inside the report, as a message box's own
  // message loop does), or while another event is being handled.
  bool accepting() const { return !ended() && !ending_ && !busy_; }
  void stopAllTimers();
  const EventBinding* findBinding(const Window& window, ControlIndex control, EventKind event) const;
  Window* windowByHandle(WindowHandle handle) const;
  const ControlDescription* controlOf(const ControlRef& ref, Outcome& outcome);
  const ControlDescription* flaggedControlOf(const ControlRef& ref, Outcome& outcome);
  void endIfNoWindowLoaded();
  void endWithError(const RuntimeError& error);
  void end(int exitCode);
  [[noreturn]] void raise(const Outcome& outcome, std::string object, std::string_view operation);
  void record(Call call, std::string_view object, Status status = kStatusOk);
  void record(Call call, const ControlRef& ref, Status status = kStatusOk);

  Backend& backend_;
  std::span<const WindowClass> project_;
  std::vector<std::unique_ptr<Window>> slots_;  // one per class, in project order
  std::unique_ptr<Global> global_;
  WindowHandle nextHandle_ = 1;
  int openRefs_ = 0;
  std::optional<int> exitCode_;
  bool ending_ = false;  // a run-time error is being reported
  bool busy_ = false;    // an event is being handled
  RuntimeObserver* observer_ = nullptr;
};

}  // namespace quastrum::forms
