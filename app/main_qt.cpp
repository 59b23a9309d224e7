// Start-up of the native Linux program: the Qt application, the Qt backend,
// and the forms runtime with the five window classes, Form1 first.

#include <QApplication>
#include <QMessageLogContext>
#include <QString>
#include <QtGlobal>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "forms/qt/qt_backend.h"
#include "forms/runtime.h"
#include "screens/screens.h"

namespace {

// Without a display, or when Qt cannot start its platform.
constexpr int kCannotStartExitCode = 2;

void sayNoDisplay() {
  std::fputs("quastrum: no graphical display to open the windows on (neither DISPLAY nor WAYLAND_DISPLAY is set)\n",
             stderr);
}

// Whether Qt has anywhere to show windows: a display server, or a platform
// that needs none which the user chose explicitly.
bool displayNamed() {
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
    const char* value = std::getenv(name);
    if (value != nullptr && *value != '\0') return true;
  }
  return false;
}

// Qt ends the process with an abort (and a core dump) when it cannot load
// its platform or reach the display it was given. While the application
// starts, a fatal message ends the program instead with one clear line of
// ours, followed by the lines that Qt gave as the cause; until then Qt's
// messages are kept back so that they do not bury that line. They are
// passed on once the start succeeded.
std::vector<std::pair<QtMsgType, std::string>> gStartupMessages;
QtMessageHandler gPreviousHandler = nullptr;

// The first line when Qt cannot start: the platform the user chose, or else
// the display that Qt's default platform was to open.
std::string cannotStartLine() {
  const char* platform = std::getenv("QT_QPA_PLATFORM");
  if (platform != nullptr && *platform != '\0') {
    return std::string("quastrum: cannot load the graphical platform \"") + platform + "\" named by QT_QPA_PLATFORM";
  }
  std::string line = "quastrum: cannot open the graphical display";
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
    if (const char* value = std::getenv(name)) line = line + " " + name + "=" + value;
  }
  return line;
}

void startupMessageHandler(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if (type == QtFatalMsg) {
    std::fprintf(stderr, "%s\n", cannotStartLine().c_str());
    for (const auto& [keptType, kept] : gStartupMessages) {
      if (keptType != QtDebugMsg) std::fprintf(stderr, "%s\n", kept.c_str());
    }
    std::fflush(stderr);
    std::_Exit(kCannotStartExitCode);
  }
  // Formatted as Qt's own handler would print it, its category first.
  gStartupMessages.emplace_back(type, qFormatLogMessage(type, context, message).toStdString());
}

}  // namespace

int main(int argc, char** argv) {
  // The program reads no command line: Qt gets the program's name only.
  (void)argc;
  int qtArgc = 1;
  char* qtArgv[] = {argv[0], nullptr};

  if (!displayNamed()) {
    sayNoDisplay();
    return kCannotStartExitCode;
  }

  // Integer scale factors keep one picture pixel on a whole number of
  // screen pixels on high-density screens.
  QGuiApplication::setHighDpiScaleFactorRoundingPolicy(Qt::HighDpiScaleFactorRoundingPolicy::Round);

  gPreviousHandler = qInstallMessageHandler(startupMessageHandler);
  QApplication application(qtArgc, qtArgv);
  qInstallMessageHandler(gPreviousHandler);
  for (const auto& [type, message] : gStartupMessages) {
    if (type != QtDebugMsg) std::fprintf(stderr, "%s\n", message.c_str());
  }
  gStartupMessages.clear();

  quastrum::qt::QtBackend backend;
  quastrum::forms::Runtime runtime(backend, quastrum::screens::project());
  return runtime.start();
}
