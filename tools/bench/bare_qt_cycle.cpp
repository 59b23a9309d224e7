// The floor for Form3's cycle in any Qt Widgets program: plain widgets that
// draw the nine pictures of Form3's stored layout in their nine rectangles,
// one shown at a time, the next every 50 ms from a Qt timer, without the
// forms runtime or the backend. Prints the processor time it spent per
// second of the cycle, over TICKS ticks.
//
// Usage: bare_qt_cycle [TICKS]   (400 when not given)

#include <QApplication>
#include <QByteArrayView>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QTimer>
#include <QWidget>

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "forms/layout_reader.h"
#include "screens/stored_layouts.h"

namespace {

double processorSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

class Picture final : public QWidget {
 public:
  Picture(QWidget* parent, QPixmap pixmap) : QWidget(parent), pixmap_(std::move(pixmap)) {
    setAttribute(Qt::WA_OpaquePaintEvent);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.fillRect(rect(), palette().window());
    painter.drawPixmap(0, 0, pixmap_);
  }

 private:
  QPixmap pixmap_;
};

}  // namespace

int main(int argc, char** argv) {
  const int ticks = argc > 1 ? std::atoi(argv[1]) : 400;
  QApplication application(argc, argv);
  const quastrum::forms::LayoutResult layout = quastrum::forms::readLayout(quastrum::screens::form3Layout());
  if (!layout.ok()) return 1;
  QWidget window;
  window.setFixedSize(306, 459);
  std::vector<QWidget*> boxes(10, nullptr);
  for (const quastrum::forms::ControlDescription& control : layout.value().controls) {
    if (control.kind != quastrum::forms::ControlKind::PictureBox) continue;
    const int number = control.name.back() - '0';
    QImage image;
    image.loadFromData(QByteArrayView(reinterpret_cast<const char*>(control.picture->bytes.data()),
                                      static_cast<qsizetype>(control.picture->bytes.size())));
    auto* box = new Picture(&window, QPixmap::fromImage(image));
    const quastrum::forms::PixelRect r = quastrum::forms::toPixels(*control.rect);
    box->setGeometry(r.left, r.top, r.width, r.height);
    box->setVisible(number == 1);
    boxes[static_cast<std::size_t>(number)] = box;
  }
  window.show();

  int step = 0;
  double startCpu = 0;
  const auto start = std::chrono::steady_clock::now();
  auto begin = start;
  QTimer timer;
  timer.setTimerType(Qt::PreciseTimer);
  QObject::connect(&timer, &QTimer::timeout, [&] {
    if (step == 0) {
      startCpu = processorSeconds();
      begin = std::chrono::steady_clock::now();
    }
    boxes[static_cast<std::size_t>(step % 9 + 1)]->hide();
    boxes[static_cast<std::size_t>((step + 1) % 9 + 1)]->show();
    if (++step > ticks) {
      const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
      std::printf("processor time of the bare cycle: %.3f %% of one core (%.3f s in %.1f s)\n",
                  100.0 * (processorSeconds() - startCpu) / seconds, processorSeconds() - startCpu, seconds);
      QCoreApplication::quit();
    }
  });
  timer.start(50);
  return QApplication::exec();
}
