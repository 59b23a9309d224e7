#include "forms/win32/win32_backend.h"

#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "forms/cp1252.h"
#include "forms/layout.h"
#include "forms/text_wrap.h"
#include "forms/win32/win32_picture.h"

namespace quastrum::win32 {
namespace {

using forms::ControlDescription;
using forms::ControlIndex;
using forms::ControlKind;
using forms::Status;
using forms::WindowDescription;
using forms::WindowHandle;
using forms::kStatusBackendFailure;
using forms::kStatusOk;

constexpr wchar_t kFormClass[] = L"QuastrumForm";
constexpr wchar_t kLabelClass[] = L"QuastrumLabel";
constexpr wchar_t kFrameClass[] = L"QuastrumFrame";
constexpr wchar_t kPictureClass[] = L"QuastrumPicture";

// The heart icon's resource identifier in the program's resource script.
constexpr int kIconResourceId = 1;

// One font for every text. Its cell is 12 px high so that two lines fit in
// the 25 px labels, and its characters average about 5 px, which the rooms
// of the longest captions need.
constexpr wchar_t kFontFace[] = L"Tahoma";
constexpr int kFontCellHeight = 12;

const wchar_t* wide(const std::u16string& text) { return reinterpret_cast<const wchar_t*>(text.c_str()); }

std::wstring utf8ToWide(const std::string& text) {
  if (text.empty()) return {};
  const int size = static_cast<int>(text.size());
  const int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), size, nullptr, 0);
  std::wstring result(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), size, result.data(), length);
  return result;
}

// The heart icon at the size that the two system metrics give.
HICON loadIcon(HINSTANCE instance, int widthMetric, int heightMetric) {
  return static_cast<HICON>(LoadImageW(instance, MAKEINTRESOURCEW(kIconResourceId), IMAGE_ICON,
                                       GetSystemMetrics(widthMetric), GetSystemMetrics(heightMetric), 0));
}

// Runs `use` on the screen's device context with `font` selected into it.
template <class Use>
void withScreenFont(HFONT font, Use use) {
  HDC dc = GetDC(nullptr);
  HGDIOBJ oldFont = SelectObject(dc, font);
  use(dc);
  SelectObject(dc, oldFont);
  ReleaseDC(nullptr, dc);
}

template <class T>
T* userData(HWND hwnd) {
  return reinterpret_cast<T*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
}

struct NativeWindow;

// One control of a loaded window. Timers have no native window.
struct Control {
  NativeWindow* window = nullptr;
  const ControlDescription* description = nullptr;
  HWND hwnd = nullptr;
  bool visible = true;
  bool timerRunning = false;
  std::u16string text;                // the caption in UTF-16, one unit per stored byte
  std::vector<forms::TextLine> lines;  // a label's lines, ranges of `text`
  Image image;                         // a picture box's picture
};

// All that the backend keeps of one loaded window.
struct NativeWindow {
  Win32Backend::State* backend = nullptr;
  WindowHandle handle = 0;
  const WindowDescription* description = nullptr;
  HWND hwnd = nullptr;
  HWND focus = nullptr;
  std::vector<Control> controls;  // in stored order, topmost first
};

void stopTimer(Control& control) {
  if (control.timerRunning) KillTimer(control.window->hwnd, control.description->index);
  control.timerRunning = false;
}

}  // namespace

struct Win32Backend::State {
  HINSTANCE instance = nullptr;
  HFONT font = nullptr;
  int lineHeight = kFontCellHeight;
  std::u16string characters;  // each byte's character, one UTF-16 unit each
  // The labels are laid out with the advances of exactly this font.
  forms::AdvanceCache advances{[this](const forms::AdvanceCache::Bytes& wanted, forms::Advances& measured) {
    measureAdvances(wanted, measured);
  }};
  HICON bigIcon = nullptr;
  HICON smallIcon = nullptr;
  Imaging imaging;
  std::map<WindowHandle, std::unique_ptr<NativeWindow>> windows;
  // Where the event loop hands every click, tick and close request. The
  // runtime alone decides which of them reach the program (none while it
  // reports a run-time error, say).
  forms::BackendEvents* events = nullptr;

  NativeWindow* find(WindowHandle handle);
  Control* findControl(WindowHandle handle, ControlIndex index);

  void registerClasses();
  void createFont();
  void measureAdvances(const forms::AdvanceCache::Bytes& wanted, forms::Advances& measured);
  bool prepareControls(NativeWindow& window);
  bool prepareControl(Control& control);
  bool createForm(NativeWindow& window);
  bool createChildren(NativeWindow& window);
  bool createChild(NativeWindow& window, Control& control);
  void destroy(NativeWindow& window);
};

namespace {

LRESULT CALLBACK formProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  NativeWindow* window = userData<NativeWindow>(hwnd);
  // Before the event loop runs, nobody takes events; what the runtime may
  // destroy inside one (this very window) is not touched after it.
  forms::BackendEvents* events = window != nullptr ? window->backend->events : nullptr;
  switch (message) {
    case WM_COMMAND:
      if (window != nullptr && HIWORD(wParam) == BN_CLICKED && lParam != 0) {
        if (events != nullptr) events->click(window->handle, static_cast<ControlIndex>(LOWORD(wParam)));
        return 0;
      }
      break;
    case WM_TIMER:
      if (events != nullptr) events->tick(window->handle, static_cast<ControlIndex>(wParam));
      return 0;
    case WM_CLOSE:
      // Closing is the runtime's decision; it calls destroyWindow itself.
      if (events != nullptr) events->closeRequested(window->handle);
      return 0;
    case WM_SETFOCUS:
      if (window != nullptr && window->focus != nullptr) {
        SetFocus(window->focus);
        return 0;
      }
      break;
    default:
      break;
  }
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

void fillBackground(HDC dc, const RECT& rect) { FillRect(dc, &rect, GetSysColorBrush(COLOR_BTNFACE)); }

// A label: its lines from the top, as many as its height shows, over its
// background.
void drawLabel(HDC dc, const RECT& client, const Control& control) {
  fillBackground(dc, client);
  const Win32Backend::State& backend = *control.window->backend;
  HGDIOBJ oldFont = SelectObject(dc, backend.font);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
  int y = 0;
  for (const forms::TextLine& line : control.lines) {
    if (y >= client.bottom) break;
    ExtTextOutW(dc, 0, y, 0, nullptr, wide(control.text) + line.begin, static_cast<UINT>(line.length), nullptr);
    y += backend.lineHeight;
  }
  SelectObject(dc, oldFont);
}

// A frame: an etched border around its whole rectangle and no caption.
void drawFrame(HDC dc, const RECT& client, const Control&) {
  fillBackground(dc, client);
  RECT edge = client;
  DrawEdge(dc, &edge, EDGE_ETCHED, BF_RECT);
}

// A picture box: one image pixel to one screen pixel from the top-left
// corner; the window clips what lies past the box, and the rest is
// background, so that each pixel is written once.
void drawPicture(HDC dc, const RECT& client, const Control& control) {
  const Image& image = control.image;
  image.draw(dc);
  const RECT right{image.width(), 0, client.right, client.bottom};
  const RECT below{0, image.height(), image.width(), client.bottom};
  if (right.left < right.right) fillBackground(dc, right);
  if (below.top < below.bottom) fillBackground(dc, below);
}

using DrawControl = void (*)(HDC dc, const RECT& client, const Control& control);

// The window procedure of a class that the backend paints itself: `draw`
// covers the whole client area, so there is no background to erase first,
// and it draws nothing before the window carries its control.
template <DrawControl draw>
LRESULT CALLBACK paintedProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_ERASEBKGND) return 1;
  const Control* control = userData<Control>(hwnd);
  if (message != WM_PAINT || control == nullptr) return DefWindowProcW(hwnd, message, wParam, lParam);
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(hwnd, &paint);
  RECT client;
  GetClientRect(hwnd, &client);
  draw(dc, client, *control);
  EndPaint(hwnd, &paint);
  return 0;
}

}  // namespace

NativeWindow* Win32Backend::State::find(WindowHandle handle) {
  const auto it = windows.find(handle);
  return it == windows.end() ? nullptr : it->second.get();
}

Control* Win32Backend::State::findControl(WindowHandle handle, ControlIndex index) {
  NativeWindow* window = find(handle);
  if (window == nullptr) return nullptr;
  for (Control& control : window->controls) {
    if (control.description->index == index) return &control;
  }
  return nullptr;
}

void Win32Backend::State::registerClasses() {
  struct ClassEntry {
    const wchar_t* name;
    WNDPROC proc;
    HBRUSH background;
  };
  const ClassEntry entries[] = {
      {kFormClass, formProc, GetSysColorBrush(COLOR_BTNFACE)},
      {kLabelClass, paintedProc<drawLabel>, nullptr},
      {kFrameClass, paintedProc<drawFrame>, nullptr},
      {kPictureClass, paintedProc<drawPicture>, nullptr},
  };
  for (const ClassEntry& entry : entries) {
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = entry.proc;
    windowClass.hInstance = instance;
    windowClass.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    windowClass.hbrBackground = entry.background;
    windowClass.lpszClassName = entry.name;
    // Where a window has no icons of its own, the system shows its class's:
    // so no form is sent any, which would cost each one two messages as it
    // is created.
    if (entry.proc == formProc) {
      windowClass.hIcon = bigIcon;
      windowClass.hIconSm = smallIcon;
    }
    RegisterClassExW(&windowClass);
  }
}

void Win32Backend::State::createFont() {
  font = CreateFontW(kFontCellHeight, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, ANSI_CHARSET, OUT_DEFAULT_PRECIS,
                     CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_SWISS, kFontFace);
  if (font == nullptr) font = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));

  withScreenFont(font, [this](HDC dc) {
    TEXTMETRICW metrics{};
    if (GetTextMetricsW(dc, &metrics)) lineHeight = static_cast<int>(metrics.tmHeight);
  });

  std::string bytes(256, '\0');  // every byte of code page 1252, in order
  for (std::size_t byte = 0; byte < bytes.size(); ++byte) bytes[byte] = static_cast<char>(byte);
  characters = forms::cp1252ToUtf16(bytes);
}

// The advances of the wanted bytes, asked for one run of consecutive code
// points at a time.
void Win32Backend::State::measureAdvances(const forms::AdvanceCache::Bytes& wanted, forms::Advances& measured) {
  withScreenFont(font, [&](HDC dc) {
    for (std::size_t first = 0; first < characters.size(); ++first) {
      if (!wanted[first]) continue;
      std::size_t last = first;
      while (last + 1 < characters.size() && wanted[last + 1] && characters[last + 1] == characters[last] + 1) ++last;
      GetCharWidth32W(dc, characters[first], characters[last], measured.data() + first);
      first = last;
    }
  });
}

// Lays out the texts and readies the pictures of all the window's controls
// before any native window exists.
bool Win32Backend::State::prepareControls(NativeWindow& window) {
  const WindowDescription& description = *window.description;
  // The controls' addresses go into their native windows, so the vector is
  // filled completely before any of those exists.
  window.controls.resize(description.controls.size());
  for (std::size_t i = 0; i < description.controls.size(); ++i) {
    Control& control = window.controls[i];
    control.window = &window;
    control.description = &description.controls[i];
    if (!prepareControl(control)) return false;
  }
  return true;
}

// What the description holds the reader has checked; only the platform's
// JPEG decoder can still fail.
bool Win32Backend::State::prepareControl(Control& control) {
  const ControlDescription& description = *control.description;
  control.visible = description.visible;
  const std::string caption = description.caption.value_or(std::string());
  control.text = forms::cp1252ToUtf16(caption);
  switch (description.kind) {
    case ControlKind::Label:
      control.lines = forms::wrapText(caption, forms::toPixels(*description.rect).width, advances.of(caption));
      return true;
    case ControlKind::PictureBox:
      return imaging.prepare(*description.picture, control.image);
    case ControlKind::Button:
    case ControlKind::Frame:
    case ControlKind::Timer:
      return true;
    case ControlKind::Window:
      return false;
  }
  return false;
}

// The top-level window, hidden, its client area where the description puts
// it; the frame goes around that.
bool Win32Backend::State::createForm(NativeWindow& window) {
  const WindowDescription& description = *window.description;
  const DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_CLIPCHILDREN | (description.hasControlBox() ? WS_SYSMENU : 0);
  const DWORD exStyle = 0;
  const forms::PixelRect client = forms::toPixels(description.client);
  RECT frame{client.left, client.top, client.left + client.width, client.top + client.height};
  AdjustWindowRectEx(&frame, style, FALSE, exStyle);
  const std::u16string caption = forms::cp1252ToUtf16(description.caption.value_or(std::string()));
  window.hwnd = CreateWindowExW(exStyle, kFormClass, wide(caption), style, frame.left, frame.top,
                                frame.right - frame.left, frame.bottom - frame.top, nullptr, nullptr, instance,
                                nullptr);
  if (window.hwnd == nullptr) return false;
  SetWindowLongPtrW(window.hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&window));
  return true;
}

bool Win32Backend::State::createChildren(NativeWindow& window) {
  for (Control& control : window.controls) {
    if (!createChild(window, control)) return false;
  }
  return true;
}

bool Win32Backend::State::createChild(NativeWindow& window, Control& control) {
  const ControlDescription& description = *control.description;
  const wchar_t* className = nullptr;
  DWORD style = WS_CHILD | WS_CLIPSIBLINGS | (control.visible ? WS_VISIBLE : 0);
  switch (description.kind) {
    case ControlKind::Button:
      className = L"BUTTON";
      style |= WS_TABSTOP | BS_PUSHBUTTON;
      break;
    case ControlKind::Label:
      className = kLabelClass;
      break;
    case ControlKind::Frame:
      className = kFrameClass;
      break;
    case ControlKind::PictureBox:
      className = kPictureClass;
      break;
    case ControlKind::Timer:
    case ControlKind::Window:
      return true;
  }
  // Stored units are twips; the windows are laid out in pixels at 96 dpi.
  const forms::PixelRect rect = forms::toPixels(*description.rect);
  control.hwnd = CreateWindowExW(0, className, wide(control.text), style, rect.left, rect.top, rect.width,
                                 rect.height, window.hwnd,
                                 reinterpret_cast<HMENU>(static_cast<UINT_PTR>(description.index)), instance, nullptr);
  if (control.hwnd == nullptr) return false;
  SetWindowLongPtrW(control.hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&control));
  SendMessageW(control.hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  // Created in stored order, each one goes below those before it: the first
  // control ends up on top.
  SetWindowPos(control.hwnd, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  if (description.kind == ControlKind::Button && window.focus == nullptr) window.focus = control.hwnd;
  return true;
}

// Stops the window's timers and destroys its native window with its
// children; whatever part of it was made.
void Win32Backend::State::destroy(NativeWindow& window) {
  for (Control& control : window.controls) stopTimer(control);
  if (window.hwnd != nullptr) {
    SetWindowLongPtrW(window.hwnd, GWLP_USERDATA, 0);
    DestroyWindow(window.hwnd);
    window.hwnd = nullptr;
  }
}

Win32Backend::Win32Backend(void* instance) : state_(std::make_unique<State>()) {
  state_->instance = static_cast<HINSTANCE>(instance);
  state_->bigIcon = loadIcon(state_->instance, SM_CXICON, SM_CYICON);
  state_->smallIcon = loadIcon(state_->instance, SM_CXSMICON, SM_CYSMICON);
  state_->createFont();
  state_->registerClasses();
}

Win32Backend::~Win32Backend() {
  for (auto& [handle, window] : state_->windows) state_->destroy(*window);
  state_->windows.clear();
  for (const wchar_t* name : {kFormClass, kLabelClass, kFrameClass, kPictureClass}) {
    UnregisterClassW(name, state_->instance);
  }
  if (state_->font != nullptr) DeleteObject(state_->font);
  if (state_->bigIcon != nullptr) DestroyIcon(state_->bigIcon);
  if (state_->smallIcon != nullptr) DestroyIcon(state_->smallIcon);
}

Status Win32Backend::createWindow(WindowHandle handle, const WindowDescription& description) {
  if (state_->find(handle) != nullptr) return kStatusBackendFailure;
  auto window = std::make_unique<NativeWindow>();
  window->backend = state_.get();
  window->handle = handle;
  window->description = &description;
  if (!state_->prepareControls(*window) || !state_->createForm(*window) || !state_->createChildren(*window)) {
    state_->destroy(*window);
    return kStatusBackendFailure;
  }
  state_->windows.emplace(handle, std::move(window));
  return kStatusOk;
}

Status Win32Backend::showWindow(WindowHandle handle) {
  NativeWindow* window = state_->find(handle);
  if (window == nullptr) return kStatusBackendFailure;
  ShowWindow(window->hwnd, SW_SHOW);
  SetForegroundWindow(window->hwnd);
  if (window->focus != nullptr) SetFocus(window->focus);
  UpdateWindow(window->hwnd);
  return kStatusOk;
}

Status Win32Backend::destroyWindow(WindowHandle handle) {
  // Unhook the state first: destroying may run inside this window's own
  // message handling, which must then find nothing to deliver.
  const auto unhooked = state_->windows.extract(handle);
  if (unhooked.empty()) return kStatusBackendFailure;
  state_->destroy(*unhooked.mapped());
  return kStatusOk;
}

Status Win32Backend::setControlVisible(WindowHandle handle, ControlIndex index, bool visible) {
  Control* control = state_->findControl(handle, index);
  if (control == nullptr) return kStatusBackendFailure;
  control->visible = visible;
  // Showing or hiding the box's own window repaints that box and what it
  // uncovers, and nothing else.
  if (control->hwnd != nullptr) ShowWindow(control->hwnd, visible ? SW_SHOWNA : SW_HIDE);
  return kStatusOk;
}

Status Win32Backend::controlVisible(WindowHandle handle, ControlIndex index, bool& visible) {
  const Control* control = state_->findControl(handle, index);
  if (control == nullptr) return kStatusBackendFailure;
  // The control's own flag, whether or not its window is on screen yet.
  visible = control->hwnd != nullptr ? (GetWindowLongW(control->hwnd, GWL_STYLE) & WS_VISIBLE) != 0 : control->visible;
  return kStatusOk;
}

Status Win32Backend::setTimer(WindowHandle handle, ControlIndex index, std::uint32_t intervalMs) {
  Control* control = state_->findControl(handle, index);
  if (control == nullptr || control->description->kind != ControlKind::Timer) return kStatusBackendFailure;
  if (intervalMs == 0) {
    stopTimer(*control);
    return kStatusOk;
  }
  if (SetTimer(control->window->hwnd, index, intervalMs, nullptr) == 0) return kStatusBackendFailure;
  control->timerRunning = true;
  return kStatusOk;
}

int Win32Backend::runEventLoop(forms::BackendEvents& events) {
  state_->events = &events;
  MSG message{};
  BOOL result = 0;
  while ((result = GetMessageW(&message, nullptr, 0, 0)) > 0) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  state_->events = nullptr;
  if (result < 0) return 1;
  return static_cast<int>(message.wParam);
}

void Win32Backend::quit(int exitCode) { PostQuitMessage(exitCode); }

void Win32Backend::reportError(const std::string& title, const std::string& message) {
  std::fprintf(stderr, "%s: %s\n", title.c_str(), message.c_str());
  std::fflush(stderr);
  // The box's own message loop goes on dispatching to the windows; what it
  // hands to the runtime, the runtime turns away while the report shows.
  MessageBoxW(nullptr, utf8ToWide(message).c_str(), utf8ToWide(title).c_str(),
              MB_OK | MB_ICONERROR | MB_TASKMODAL | MB_SETFOREGROUND);
}

}  // namespace quastrum::win32
