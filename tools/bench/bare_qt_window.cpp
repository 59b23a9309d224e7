// The floor for any Qt Widgets program: one empty fixed-size window with a
// title, shown at start, and the event loop. The measurements of quastrum's
// start-up and memory are taken against this program, built beside it.

#include <QApplication>
#include <QWidget>

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  QWidget window;
  window.setWindowTitle(QStringLiteral("Solvendra"));
  window.setFixedSize(304, 105);
  window.show();
  return QApplication::exec();
}
