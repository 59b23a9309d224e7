// The peer that quastrum's start-up and memory are measured against: a bare
// Qt Widgets window that shows what Form1 shows, written the plain way. Two
// word-wrapped labels and a push button with Form1's texts at Form1's
// places, in the program's font (Liberation Sans at 11 px, kerning off, full
// hinting), with the program's icon from the same Qt resource, shown at
// start; then the event loop. It reads no stored layout and has no forms
// runtime, so whatever quastrum takes beyond it is the program's own.

#include <QApplication>
#include <QFont>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QString>
#include <QWidget>

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  QFont font(QStringLiteral("Liberation Sans"));
  font.setPixelSize(11);
  font.setKerning(false);
  font.setHintingPreference(QFont::PreferFullHinting);

  QWidget window;
  window.setWindowTitle(QStringLiteral("Solvendra"));
  window.setWindowIcon(QIcon(QStringLiteral(":/quastrum/quastrum.ico")));
  window.setFont(font);
  window.setGeometry(276, 248, 304, 105);
  window.setFixedSize(304, 105);

  // Form1's controls in pixels, the bottom of the stacking order first.
  auto* label1 = new QLabel(QStringLiteral("Bienvenu sur ce Logiciel Vantorell grace auquel vous"), &window);
  label1->setGeometry(24, 8, 257, 25);
  auto* label2 = new QLabel(QStringLiteral("allez d\u00e9couvrir la femme de votre vie"), &window);
  label2->setGeometry(64, 32, 193, 25);
  for (QLabel* label : {label1, label2}) {
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  }
  auto* button = new QPushButton(QStringLiteral("Cliquez pour continuer"), &window);
  button->setGeometry(88, 64, 121, 33);
  button->setFocus();

  window.show();
  return QApplication::exec();
}
