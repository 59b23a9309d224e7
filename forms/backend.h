#pragma once

// What the forms runtime asks of a platform: native windows and controls made
// from a window description, timers, and the event loop. A backend decides
// nothing of the program's logic; it reports failures as negative statuses
// and hands clicks, ticks and close requests back through BackendEvents.

#include <cstdint>
#include <string>

#include "forms/status.h"

namespace quastrum::forms {

struct WindowDescription;

// The runtime's number for one loaded window. A window loaded again gets a new one.
using WindowHandle = std::uint32_t;

// The index of a control within its window, as its block stores it (the window is 0).
using ControlIndex = std::uint8_t;

class BackendEvents {
 public:
  virtual void click(WindowHandle window, ControlIndex control) = 0;
  virtual void tick(WindowHandle window, ControlIndex timer) = 0;
  // The user asked to close the window through its control box (or the system).
  virtual void closeRequested(WindowHandle window) = 0;

 protected:
  ~BackendEvents() = default;
};

class Backend {
 public:
  virtual ~Backend() = default;

  // Builds the native window with all its controls from the description,
  // hidden, decoding its pictures. The description outlives the native window.
  virtual Status createWindow(WindowHandle window, const WindowDescription& description) = 0;
  virtual Status showWindow(WindowHandle window) = 0;
  // Destroys the native window with its controls, timers and pictures. It is
  // called from inside the click or tick that this very window delivered (a
  // handler unloads its own window), so a backend must not free what the
  // delivering native call still stands on: defer that to the event loop.
  virtual Status destroyWindow(WindowHandle window) = 0;

  virtual Status setControlVisible(WindowHandle window, ControlIndex control, bool visible) = 0;
  virtual Status controlVisible(WindowHandle window, ControlIndex control, bool& visible) = 0;

  // Starts a timer control, or restarts it with a new interval; 0 stops it.
  virtual Status setTimer(WindowHandle window, ControlIndex timer, std::uint32_t intervalMs) = 0;

  // Runs the event loop, delivering to `events`, until quit(); returns the
  // exit code that quit() was given.
  virtual int runEventLoop(BackendEvents& events) = 0;
  virtual void quit(int exitCode) = 0;

  // Shows a run-time error to the user (a message box and standard error on
  // the desktop). Returns when the user has seen it.
  virtual void reportError(const std::string& title, const std::string& message) = 0;
};

}  // namespace quastrum::forms
