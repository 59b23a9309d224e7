// The floor for any Qt Widgets program: one empty fixed-size window with a
// title, shown at start, and the event loop. It draws no text; its map and
// its memory are the floor beneath bare_qt_form1, the peer that quastrum's
// start-up is measured against.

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
