#pragma once

// A backend without a screen: it keeps the native state a desktop backend
// would (windows, their shown state, the visible flags, the timers), records
// every call the runtime makes, can be told to fail a call, and lets a test
// click, tick and close windows.

#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "forms/backend.h"
#include "forms/layout.h"

namespace quastrum::testing {

class TestBackend : public forms::Backend {
 public:
  enum class Op { CreateWindow, ShowWindow, DestroyWindow, SetControlVisible, ControlVisible, SetTimer };

  struct Record {
    Op op;
    std::string target;   // "Form3" or "Form3.Picture4"
    std::int64_t value;   // the flag or the interval set, else 0
    forms::Status status;
  };

  struct NativeWindow {
    const forms::WindowDescription* description = nullptr;
    bool shown = false;
    std::map<forms::ControlIndex, bool> visible;
    std::map<forms::ControlIndex, std::uint32_t> timers;  // running timers and their intervals
  };

  // Makes the `occurrence`-th call (counted from now, 1 = the next) of `op`
  // on `target` return `status`.
  void failCall(Op op, std::string target, int occurrence = 1, forms::Status status = kInjectedFailure);

  void connect(forms::BackendEvents& events) { events_ = &events; }

  // Runs `action` from inside every call of `op` on `target`, as a platform
  // that pumps its messages there would deliver events.
  void interfere(Op op, std::string target, std::function<void(TestBackend&)> action) {
    interferences_.push_back({op, std::move(target), std::move(action)});
  }
  // Runs `action` while an error is being reported, as a message box's own
  // message loop would.
  void whileReporting(std::function<void(TestBackend&)> action) { whileReporting_ = std::move(action); }

  // What a user does. Each returns false if the window or control is not there.
  bool click(std::string_view window, std::string_view control);
  bool tick(std::string_view window, std::string_view timer = "Timer1");
  bool close(std::string_view window);

  // Actions that runEventLoop() plays in order until the program ends.
  void script(std::function<void(TestBackend&)> action) { script_.push_back(std::move(action)); }

  // The loaded native window of this class, or nullptr.
  const NativeWindow* window(std::string_view name) const;
  bool isVisible(std::string_view window, std::string_view control) const;
  // The names of the visible picture boxes, in stored order.
  std::vector<std::string> visiblePictures(std::string_view window) const;
  std::vector<std::string> liveWindowNames() const;
  std::size_t mostWindowsAtOnce() const { return mostAtOnce_; }
  std::optional<int> quitCode() const { return quitCode_; }
  const std::vector<std::string>& reportedErrors() const { return errors_; }
  const std::vector<Record>& records() const { return records_; }
  void clearRecords() { records_.clear(); }
  // The picture boxes of each loaded window that were visible when the last
  // error was reported, as "Form3.Picture4".
  const std::vector<std::string>& picturesVisibleAtReport() const { return visibleAtReport_; }

  // Sets a control's native visible flag behind the runtime's back, to put a
  // window in a state the program itself never makes.
  void forceVisible(std::string_view window, std::string_view control, bool visible);

  static constexpr forms::Status kInjectedFailure = -2147024809;  // 0x80070057

  // forms::Backend
  forms::Status createWindow(forms::WindowHandle window, const forms::WindowDescription& description) override;
  forms::Status showWindow(forms::WindowHandle window) override;
  forms::Status destroyWindow(forms::WindowHandle window) override;
  forms::Status setControlVisible(forms::WindowHandle window, forms::ControlIndex control, bool visible) override;
  forms::Status controlVisible(forms::WindowHandle window, forms::ControlIndex control, bool& visible) override;
  forms::Status setTimer(forms::WindowHandle window, forms::ControlIndex timer, std::uint32_t intervalMs) override;
  int runEventLoop(forms::BackendEvents& events) override;
  void quit(int exitCode) override;
  void reportError(const std::string& title, const std::string& message) override;

 private:
  struct Interference {
    Op op;
    std::string target;
    std::function<void(TestBackend&)> action;
  };

  struct Failure {
    Op op;
    std::string target;
    int remaining;
    forms::Status status;
  };

  forms::Status outcome(Op op, const std::string& target, std::int64_t value);
  std::string targetOf(forms::WindowHandle window, forms::ControlIndex control) const;
  std::optional<std::pair<forms::WindowHandle, forms::ControlIndex>> find(std::string_view window,
                                                                          std::string_view control) const;

  std::map<forms::WindowHandle, NativeWindow> windows_;
  std::vector<Failure> failures_;
  std::vector<Interference> interferences_;
  std::function<void(TestBackend&)> whileReporting_;
  std::vector<Record> records_;
  std::vector<std::string> errors_;
  std::vector<std::string> visibleAtReport_;
  std::deque<std::function<void(TestBackend&)>> script_;
  forms::BackendEvents* events_ = nullptr;
  std::optional<int> quitCode_;
  std::size_t mostAtOnce_ = 0;
};

}  // namespace quastrum::testing
