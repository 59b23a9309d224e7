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

constexpr int kNoDisplayExitCode = 2;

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

// Qt ends the process with an abort (and a core dump) when it cannot reach
// the display it was given. While the application starts, a fatal message
// ends the program with one clear line instead, and the platform's warnings
// are kept back so that they do not bury it; they are passed on once the
// start succeeded.
std::vector<std::pair<QtMsgType, std::string>> gStartupMessages;
QtMessageHandler gPreviousHandler = nullptr;

void startupMessageHandler(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  (void)context;
  if (type == QtFatalMsg) {
    const char* display = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    std::fprintf(stderr, "quastrum: cannot open the graphical display%s%s%s%s\n", display ? " DISPLAY=" : "",
                 display ? display : "", wayland ? " WAYLAND_DISPLAY=" : "", wayland ? wayland : "");
    std::fflush(stderr);
    std::_Exit(kNoDisplayExitCode);
  }
  gStartupMessages.emplace_back(type, message.toStdString());
}

}  // namespace

int main(int argc, char** argv) {
  // The program reads no command line: Qt gets the program's name only.
  (void)argc;
  int qtArgc = 1;
  char* qtArgv[] = {argv[0], nullptr};

  if (!displayNamed()) {
    sayNoDisplay();
    return kNoDisplayExitCode;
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
