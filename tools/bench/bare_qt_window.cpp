// The floor for any Qt Widgets program: one empty fixed-size window with a
// title, shown at start, and the event loop. The measurements of quastrum's
// start-up and memory are taken against this program, built beside it.
// Given the argument "button", the window also holds one push button with a
// caption: the floor for a window that shows any text at all.

#include <QApplication>
#include <QPushButton>
#include <QWidget>

#include <cstring>

int main(int argc, char** argv) {
  const bool withButton = argc > 1 && std::strcmp(argv[1], "button") == 0;
  QApplication application(argc, argv);
  QWidget window;
  window.setWindowTitle(QStringLiteral("Solvendra"));
  window.setFixedSize(304, 105);
  if (withButton) {
    auto* button = new QPushButton(QStringLiteral("Cliquez pour continuer"), &window);
    button->setGeometry(88, 64, 121, 33);
  }
  window.show();
  return QApplication::exec();
}
