/*
 * Keeps windows in a map from handle to native state and plays both sides of the backend: the
 * runtime's calls come in, and a test's clicks, ticks and close requests go out through `events_`.
 * The window, control and timer calls first pass through outcome(), which picks the status,
 * records the call and runs interfering actions; native state changes only afterwards, and only on
 * success. User actions look their target up by name and need `events_`, set by connect() or
 * runEventLoop().
 */
#include "tests/support/test_backend.h"

#include <algorithm>

namespace quastrum::testing {

using forms::ControlIndex;
using forms::Status;
using forms::WindowHandle;

void TestBackend::failCall(Op op, std::string target, int occurrence, Status status) {
  failures_.push_back({op, std::move(target), occurrence, status});
}

// Matching failures all count down on the same call, and if several reach zero together the last
// one added gives the status. With occurrence 2, the first call takes `remaining` from 2 to 1, the
// second to 0 and fails; the `> 0` test keeps the spent entry from firing again.
Status TestBackend::outcome(Op op, const std::string& target, std::int64_t value) {
  Status status = forms::kStatusOk;
  for (Failure& failure : failures_) {
    if (failure.op == op && failure.target == target && failure.remaining > 0 && --failure.remaining == 0) {
      status = failure.status;
    }
  }
  // Recorded before the actions run, so calls they cause come later in the records. The caller has
  // not yet changed its native state at this point.
  records_.push_back({op, target, value, status});
  for (const Interference& interference : interferences_) {
    if (interference.op == op && interference.target == target) interference.action(*this);
  }
  return status;
}

// Control index 0 stands for the window itself. Unknown handles and indexes give "?" names, so
// such calls are still recorded.
std::string TestBackend::targetOf(WindowHandle window, ControlIndex control) const {
  const auto it = windows_.find(window);
  if (it == windows_.end()) return "?";
  std::string target = it->second.description->name;
  if (control == 0) return target;
  for (const auto& description : it->second.description->controls) {
    if (description.index == control) return target + "." + description.name;
  }
  return target + ".?";
}

Status TestBackend::createWindow(WindowHandle window, const forms::WindowDescription& description) {
  // Uses the description's name because the handle is not in the map yet, so targetOf() would give
  // "?".
  const Status status = outcome(Op::CreateWindow, description.name, 0);
  if (forms::failed(status)) return status;
  NativeWindow& native = windows_[window];
  // Only the address is kept, so the description must outlive the window.
  native.description = &description;
  for (const auto& control : description.controls) {
    // Timers get no visible flag; asking for one later makes `at()` throw.
    if (control.kind != forms::ControlKind::Timer) native.visible[control.index] = control.visible;
  }
  mostAtOnce_ = std::max(mostAtOnce_, windows_.size());
  return status;
}

Status TestBackend::showWindow(WindowHandle window) {
  const Status status = outcome(Op::ShowWindow, targetOf(window, 0), 0);
  if (!forms::failed(status)) windows_.at(window).shown = true;
  return status;
}

Status TestBackend::destroyWindow(WindowHandle window) {
  // The name is taken before the erase, which also drops the window's flags and running timers.
  const Status status = outcome(Op::DestroyWindow, targetOf(window, 0), 0);
  if (!forms::failed(status)) windows_.erase(window);
  return status;
}

Status TestBackend::setControlVisible(WindowHandle window, ControlIndex control, bool visible) {
  const Status status = outcome(Op::SetControlVisible, targetOf(window, control), visible ? 1 : 0);
  if (!forms::failed(status)) windows_.at(window).visible.at(control) = visible;
  return status;
}

Status TestBackend::controlVisible(WindowHandle window, ControlIndex control, bool& visible) {
  const Status status = outcome(Op::ControlVisible, targetOf(window, control), 0);
  // On failure the caller's `visible` keeps its old value.
  if (!forms::failed(status)) visible = windows_.at(window).visible.at(control);
  return status;
}

Status TestBackend::setTimer(WindowHandle window, ControlIndex timer, std::uint32_t intervalMs) {
  const Status status = outcome(Op::SetTimer, targetOf(window, timer), intervalMs);
  if (forms::failed(status)) return status;
  auto& timers = windows_.at(window).timers;
  // Interval 0 stops the timer; stopping one that is not running does nothing.
  if (intervalMs == 0) {
    timers.erase(timer);
  } else {
    timers[timer] = intervalMs;
  }
  return status;
}

int TestBackend::runEventLoop(forms::BackendEvents& events) {
  events_ = &events;
  while (!quitCode_ && !script_.empty()) {
    auto action = std::move(script_.front());
    // Removed before it runs, so an action can append further ones with script().
    script_.pop_front();
    action(*this);
  }
  // A program that did not end by itself would run forever on a desktop.
  return quitCode_.value_or(-1);
}

void TestBackend::quit(int exitCode) {
  // The first exit code wins.
  if (!quitCode_) quitCode_ = exitCode;
}

void TestBackend::reportError(const std::string&, const std::string& message) {
  errors_.push_back(message);
  // Runs before the snapshot below, which therefore shows any changes the action made.
  if (whileReporting_) whileReporting_(*this);
  visibleAtReport_.clear();
  for (const auto& [handle, native] : windows_) {
    for (const std::string& name : visiblePictures(native.description->name)) {
      visibleAtReport_.push_back(native.description->name + "." + name);
    }
  }
}

void TestBackend::forceVisible(std::string_view window, std::string_view control, bool visible) {
  if (const auto target = find(window, control)) windows_.at(target->first).visible.at(target->second) = visible;
}

// An empty control name means the window itself, as index 0. Among windows of the same name, the
// lowest handle that has the control wins.
std::optional<std::pair<WindowHandle, ControlIndex>> TestBackend::find(std::string_view window,
                                                                       std::string_view control) const {
  for (const auto& [handle, native] : windows_) {
    if (native.description->name != window) continue;
    if (control.empty()) return std::make_pair(handle, ControlIndex{0});
    if (const auto* description = native.description->findControl(control)) {
      return std::make_pair(handle, description->index);
    }
  }
  return std::nullopt;
}

// True means the event was delivered; the control's visible flag is not consulted.
bool TestBackend::click(std::string_view window, std::string_view control) {
  const auto target = find(window, control);
  if (!target || events_ == nullptr) return false;
  events_->click(target->first, target->second);
  return true;
}

// A tick comes only from a running timer, as on a desktop.
bool TestBackend::tick(std::string_view window, std::string_view timer) {
  const auto target = find(window, timer);
  if (!target || events_ == nullptr) return false;
  if (windows_.at(target->first).timers.count(target->second) == 0) return false;
  events_->tick(target->first, target->second);
  return true;
}

bool TestBackend::close(std::string_view window) {
  const auto target = find(window, "");
  if (!target || events_ == nullptr) return false;
  // Only asks: the window stays in the map until destroyWindow() succeeds.
  events_->closeRequested(target->first);
  return true;
}

// The pointer stays valid while other windows come and go, but not after this one is destroyed.
const TestBackend::NativeWindow* TestBackend::window(std::string_view name) const {
  for (const auto& [handle, native] : windows_) {
    if (native.description->name == name) return &native;
  }
  return nullptr;
}

// Reads the control's own flag, even if its window was never shown.
bool TestBackend::isVisible(std::string_view window, std::string_view control) const {
  const auto target = find(window, control);
  return target && windows_.at(target->first).visible.at(target->second);
}

std::vector<std::string> TestBackend::visiblePictures(std::string_view window) const {
  std::vector<std::string> names;
  const NativeWindow* native = this->window(window);
  if (native == nullptr) return names;
  for (const auto& control : native->description->controls) {
    if (control.kind == forms::ControlKind::PictureBox && native->visible.at(control.index)) {
      names.push_back(control.name);
    }
  }
  return names;
}

// Lists loaded windows in handle order, shown or not.
std::vector<std::string> TestBackend::liveWindowNames() const {
  std::vector<std::string> names;
  for (const auto& [handle, native] : windows_) names.push_back(native.description->name);
  return names;
}

}  // namespace quastrum::testing
