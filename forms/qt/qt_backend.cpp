#include "forms/qt/qt_backend.h"

#include <QApplication>
#include <QByteArrayView>
#include <QCloseEvent>
#include <QIcon>
#include <QImage>
#include <QMessageBox>
#include <QPaintEvent>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QRegion>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <qdrawutil.h>

#include <climits>
#include <cstdio>
#include <functional>
#include <map>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "forms/cp1252.h"
#include "forms/layout.h"
#include "forms/qt/text_font.h"
#include "forms/text_wrap.h"

namespace quastrum::qt {

using forms::ControlDescription;
using forms::ControlIndex;
using forms::ControlKind;
using forms::Status;
using forms::WindowDescription;
using forms::WindowHandle;
using forms::kStatusBackendFailure;
using forms::kStatusOk;

namespace {

QString fromCp1252(std::string_view text) { return QString::fromStdU16String(forms::cp1252ToUtf16(text)); }

// Stored twips become pixels by the core's one rule, at 96 dots per inch.
QRect pixelRect(const forms::TwipsRect& rect) {
  const forms::PixelRect pixels = forms::toPixels(rect);
  return QRect(pixels.left, pixels.top, pixels.width, pixels.height);
}

// The top-level widget of one window. A close request goes to the runtime,
// which decides whether the window unloads; Qt itself never closes it.
class WindowWidget final : public QWidget {
 public:
  WindowWidget(Qt::WindowFlags flags, std::function<void()> onCloseRequest)
      : QWidget(nullptr, flags), onCloseRequest_(std::move(onCloseRequest)) {}

 protected:
  void closeEvent(QCloseEvent* event) override {
    event->ignore();
    onCloseRequest_();
  }

 private:
  std::function<void()> onCloseRequest_;
};

// A label: the caption broken into lines by the core's line breaking at the
// label's own width, drawn one character at a time at the advances that the
// breaking measured, over the label's background. Whatever lies outside the
// label, or outside the window, Qt's clipping cuts off.
class LabelWidget final : public QWidget {
 public:
  LabelWidget(QWidget* parent, TextFont& textFont, std::string_view caption, int width) : QWidget(parent) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFont(textFont.font());
    const QString text = fromCp1252(caption);
    setAccessibleName(text);
    const forms::Advances& advances = textFont.advancesOf(caption);
    int top = 0;
    for (const forms::TextLine& line : forms::wrapText(caption, width, advances)) {
      int x = 0;
      for (std::size_t i = line.begin; i < line.begin + line.length; ++i) {
        if (caption[i] != ' ') glyphs_.push_back({QPoint(x, top + textFont.ascent()), QString(text[qsizetype(i)])});
        x += advances[static_cast<unsigned char>(caption[i])];
      }
      top += textFont.lineHeight();
    }
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Window));
    painter.setPen(palette().color(QPalette::WindowText));
    for (const Glyph& glyph : glyphs_) painter.drawText(glyph.baseline, glyph.text);
  }

 private:
  struct Glyph {
    QPoint baseline;
    QString text;
  };
  std::vector<Glyph> glyphs_;
};

// A frame: an etched border around its whole rectangle and no caption.
class FrameWidget final : public QWidget {
 public:
  explicit FrameWidget(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_OpaquePaintEvent); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Window));
    qDrawShadeRect(&painter, rect(), palette(), true, 1, 0);
  }
};

// A picture box without border: its picture unscaled from the top-left
// corner, one image pixel to one device-independent pixel, and the box's
// background where the picture does not reach.
class PictureWidget final : public QWidget {
 public:
  PictureWidget(QWidget* parent, QPixmap pixmap) : QWidget(parent), pixmap_(std::move(pixmap)) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    // A box answers no click, and one that shows or hides under a resting
    // pointer then costs the cycle no enter and leave events.
    setAttribute(Qt::WA_TransparentForMouseEvents);
  }

 protected:
  // Each pixel is written once: the picture where it reaches, the
  // background elsewhere. A step of the cycle repaints a whole box.
  void paintEvent(QPaintEvent* event) override {
    QPainter painter(this);
    const QRect picture = pixmap_.rect() & rect();
    const QRect shown = event->rect() & picture;
    if (!shown.isEmpty()) painter.drawPixmap(shown.topLeft(), pixmap_, shown);
    for (const QRect& rest : QRegion(event->rect()).subtracted(picture)) {
      painter.fillRect(rest, palette().color(QPalette::Window));
    }
  }

 private:
  QPixmap pixmap_;
};

// Decodes the picture once, ignoring the density that the file records.
std::optional<QPixmap> decodePicture(const forms::Picture& picture) {
  QImage image;
  const char* format = picture.format == forms::ImageFormat::Jpeg ? "JPEG" : "BMP";
  const QByteArrayView bytes(reinterpret_cast<const char*>(picture.bytes.data()),
                             static_cast<qsizetype>(picture.bytes.size()));
  if (!image.loadFromData(bytes, format)) {
    return std::nullopt;
  }
  QPixmap pixmap = QPixmap::fromImage(image);
  pixmap.setDevicePixelRatio(1.0);
  return pixmap;
}

Qt::WindowFlags windowFlags(const WindowDescription& description) {
  // A title bar with or without its system menu and close button; never resizable.
  Qt::WindowFlags flags = Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
  if (description.hasControlBox()) flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
  return flags;
}

}  // namespace

// ---------------------------------------------------------------------------
// The backend's state: one struct per loaded window, nothing global.

struct QtBackend::State {
  struct Control {
    ControlKind kind = ControlKind::Label;
    QWidget* widget = nullptr;  // owned by the window widget
    QTimer* timer = nullptr;    // owned by the window widget
  };

  struct NativeWindow {
    WindowWidget* widget = nullptr;  // owns every control below
    std::map<ControlIndex, Control> controls;
  };

  TextFont textFont;
  QIcon icon{QStringLiteral(":/quastrum/quastrum.ico")};
  std::map<WindowHandle, NativeWindow> windows;
  forms::BackendEvents* events = nullptr;
  bool looping = false;
  std::optional<int> exitCode;  // the first end asked for since the loop last ran

  NativeWindow* find(WindowHandle handle) {
    const auto it = windows.find(handle);
    return it == windows.end() ? nullptr : &it->second;
  }

  Control* findControl(WindowHandle handle, ControlIndex index) {
    NativeWindow* window = find(handle);
    if (window == nullptr) return nullptr;
    const auto it = window->controls.find(index);
    return it == window->controls.end() ? nullptr : &it->second;
  }

  // Events of a window already destroyed, or before the loop runs, are dropped.
  void deliverClick(WindowHandle handle, ControlIndex index) {
    if (events != nullptr && find(handle) != nullptr) events->click(handle, index);
  }
  void deliverTick(WindowHandle handle, ControlIndex index) {
    if (events != nullptr && find(handle) != nullptr) events->tick(handle, index);
  }
  void deliverCloseRequest(WindowHandle handle) {
    if (events != nullptr && find(handle) != nullptr) events->closeRequested(handle);
  }

  WindowWidget* buildWindow(WindowHandle handle, const WindowDescription& description);
  Status buildControl(WindowHandle handle, NativeWindow& window, const ControlDescription& control);
};

WindowWidget* QtBackend::State::buildWindow(WindowHandle handle, const WindowDescription& description) {
  auto* widget = new WindowWidget(windowFlags(description), [this, handle] { deliverCloseRequest(handle); });
  widget->setObjectName(QString::fromStdString(description.name));
  widget->setWindowTitle(fromCp1252(description.caption.value_or(std::string())));
  widget->setWindowIcon(icon);
  widget->setFont(textFont.font());
  // The stored rectangle is the client area: its place on the screen, where
  // the window manager allows it, and its exact size, which never changes.
  const QRect client = pixelRect(description.client);
  widget->setGeometry(client);
  widget->setFixedSize(client.size());
  return widget;
}

Status QtBackend::State::buildControl(WindowHandle handle, NativeWindow& window, const ControlDescription& control) {
  Control built{control.kind};
  QWidget* parent = window.widget;
  switch (control.kind) {
    case ControlKind::Button: {
      auto* button = new QPushButton(fromCp1252(control.caption.value_or(std::string())), parent);
      const ControlIndex index = control.index;
      QObject::connect(button, &QPushButton::clicked, parent, [this, handle, index] { deliverClick(handle, index); });
      built.widget = button;
      break;
    }
    case ControlKind::Label:
      built.widget =
          new LabelWidget(parent, textFont, control.caption.value_or(std::string()), pixelRect(*control.rect).width());
      break;
    case ControlKind::Frame:
      built.widget = new FrameWidget(parent);
      break;
    case ControlKind::PictureBox: {
      std::optional<QPixmap> pixmap = decodePicture(*control.picture);
      if (!pixmap) return kStatusBackendFailure;
      built.widget = new PictureWidget(parent, std::move(*pixmap));
      break;
    }
    case ControlKind::Timer: {
      auto* timer = new QTimer(parent);
      timer->setTimerType(Qt::PreciseTimer);
      const ControlIndex index = control.index;
      QObject::connect(timer, &QTimer::timeout, parent, [this, handle, index] { deliverTick(handle, index); });
      built.timer = timer;
      break;
    }
    case ControlKind::Window:
      return kStatusBackendFailure;
  }
  // Every control with a widget is one that the reader gave a rectangle.
  if (built.widget != nullptr) {
    built.widget->setObjectName(QString::fromStdString(control.name));
    built.widget->setGeometry(pixelRect(*control.rect));
    if (!control.visible) built.widget->hide();
  }
  window.controls[control.index] = built;
  return kStatusOk;
}

// ---------------------------------------------------------------------------

QtBackend::QtBackend() : state_(std::make_unique<State>()) {}

QtBackend::~QtBackend() {
  for (auto& [handle, window] : state_->windows) delete window.widget;
  state_->windows.clear();
  // Windows destroyed from inside their own events wait for the event loop;
  // nothing is left waiting once the backend goes.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

QWidget* QtBackend::windowWidget(WindowHandle window) const {
  const State::NativeWindow* native = state_->find(window);
  return native == nullptr ? nullptr : native->widget;
}

Status QtBackend::createWindow(WindowHandle handle, const WindowDescription& description) {
  if (state_->find(handle) != nullptr) return kStatusBackendFailure;
  State::NativeWindow window;
  window.widget = state_->buildWindow(handle, description);
  // Qt stacks a later sibling over an earlier one, and the topmost control
  // comes first in the description: so the controls are made last to first.
  for (auto it = description.controls.rbegin(); it != description.controls.rend(); ++it) {
    if (state_->buildControl(handle, window, *it) != kStatusOk) {
      delete window.widget;
      return kStatusBackendFailure;
    }
  }
  // The window's button has the keyboard focus when the window opens.
  for (const ControlDescription& control : description.controls) {
    if (control.kind == ControlKind::Button) {
      window.controls[control.index].widget->setFocus();
      break;
    }
  }
  state_->windows.emplace(handle, window);
  return kStatusOk;
}

Status QtBackend::showWindow(WindowHandle handle) {
  State::NativeWindow* window = state_->find(handle);
  if (window == nullptr) return kStatusBackendFailure;
  window->widget->show();
  window->widget->raise();
  window->widget->activateWindow();
  return kStatusOk;
}

Status QtBackend::destroyWindow(WindowHandle handle) {
  const auto it = state_->windows.find(handle);
  if (it == state_->windows.end()) return kStatusBackendFailure;
  WindowWidget* widget = it->second.widget;
  state_->windows.erase(it);
  // The runtime may destroy a window from inside one of its own events (a
  // click on its button, a close request), so Qt deletes it once that event
  // has returned; until then it is hidden and its timers are stopped.
  for (QTimer* timer : widget->findChildren<QTimer*>()) timer->stop();
  widget->hide();
  widget->deleteLater();
  return kStatusOk;
}

Status QtBackend::setControlVisible(WindowHandle handle, ControlIndex index, bool visible) {
  State::Control* control = state_->findControl(handle, index);
  if (control == nullptr || control->widget == nullptr) return kStatusBackendFailure;
  control->widget->setVisible(visible);
  return kStatusOk;
}

Status QtBackend::controlVisible(WindowHandle handle, ControlIndex index, bool& visible) {
  State::Control* control = state_->findControl(handle, index);
  if (control == nullptr || control->widget == nullptr) return kStatusBackendFailure;
  // The control's own flag, whether or not its window is shown yet.
  visible = !control->widget->isHidden();
  return kStatusOk;
}

Status QtBackend::setTimer(WindowHandle handle, ControlIndex index, std::uint32_t intervalMs) {
  State::Control* control = state_->findControl(handle, index);
  if (control == nullptr || control->timer == nullptr || intervalMs > INT_MAX) return kStatusBackendFailure;
  if (intervalMs == 0) {
    control->timer->stop();
  } else {
    control->timer->start(static_cast<int>(intervalMs));
  }
  return kStatusOk;
}

int QtBackend::runEventLoop(forms::BackendEvents& events) {
  state_->events = &events;
  int code = 0;
  if (state_->exitCode) {
    code = *state_->exitCode;
  } else {
    // The runtime, not the last window closing, decides when the program ends.
    QApplication::setQuitOnLastWindowClosed(false);
    state_->looping = true;
    code = QApplication::exec();
    state_->looping = false;
  }
  state_->exitCode.reset();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  return code;
}

void QtBackend::quit(int exitCode) {
  // The first end asked for holds; one decided before the loop runs takes
  // effect when it would start.
  if (state_->exitCode) return;
  state_->exitCode = exitCode;
  if (state_->looping) QCoreApplication::exit(exitCode);
}

void QtBackend::reportError(const std::string& title, const std::string& message) {
  std::fprintf(stderr, "%s: %s\n", title.c_str(), message.c_str());
  std::fflush(stderr);
  QMessageBox::critical(nullptr, QString::fromStdString(title), QString::fromStdString(message));
}

}  // namespace quastrum::qt
