#include "forms/win32/win32_backend.h"

#include <windows.h>
#include <wincodec.h>

#include <bitset>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "forms/cp1252.h"
#include "forms/layout.h"
#include "forms/text_wrap.h"

namespace quastrum::win32 {
namespace {

using forms::ControlDescription;
using forms::ControlIndex;
using forms::ControlKind;
using forms::Status;
using forms::WindowDescription;
using forms::WindowHandle;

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

struct ComRelease {
  void operator()(IUnknown* object) const { object->Release(); }
};
template <class T>
using ComPtr = std::unique_ptr<T, ComRelease>;

// COM and the Windows Imaging Component, loaded and initialised when the first
// JPEG is decoded: only Form4's picture needs them, so the program does not
// import COM and starts without it.
class Imaging {
 public:
  Imaging() = default;
  Imaging(const Imaging&) = delete;
  Imaging& operator=(const Imaging&) = delete;
  ~Imaging();

  // The imaging factory, or nullptr when COM or the component is unavailable.
  IWICImagingFactory* factory();

 private:
  HMODULE ole32_ = nullptr;
  decltype(&CoUninitialize) uninitialize_ = nullptr;
  bool initialised_ = false;
  ComPtr<IWICImagingFactory> factory_;
};

template <class Function>
Function procedure(HMODULE module, const char* name) {
  // GetProcAddress hands out every function under one generic type.
  return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
}

IWICImagingFactory* Imaging::factory() {
  if (factory_) return factory_.get();
  if (ole32_ == nullptr) ole32_ = LoadLibraryW(L"ole32.dll");
  if (ole32_ == nullptr) return nullptr;
  if (!initialised_) {
    const auto initialize = procedure<decltype(&CoInitializeEx)>(ole32_, "CoInitializeEx");
    uninitialize_ = procedure<decltype(&CoUninitialize)>(ole32_, "CoUninitialize");
    if (initialize == nullptr || uninitialize_ == nullptr ||
        FAILED(initialize(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE))) {
      return nullptr;
    }
    initialised_ = true;
  }
  const auto createInstance = procedure<decltype(&CoCreateInstance)>(ole32_, "CoCreateInstance");
  IWICImagingFactory* created = nullptr;
  if (createInstance != nullptr &&
      SUCCEEDED(createInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory,
                               reinterpret_cast<void**>(&created)))) {
    factory_.reset(created);
  }
  return factory_.get();
}

Imaging::~Imaging() {
  // The factory goes before COM, and COM before its library.
  factory_.reset();
  if (initialised_) uninitialize_();
  if (ole32_ != nullptr) FreeLibrary(ole32_);
}

// A picture ready for GDI: a BITMAPINFO (kept in aligned storage) and the
// pixel rows it describes. A bitmap's rows stay in its own file bytes; a
// JPEG's are decoded once into `decoded`.
struct Image {
  std::vector<DWORD> info;
  const void* bits = nullptr;
  std::vector<std::uint32_t> decoded;
  int width = 0;
  int height = 0;

  const BITMAPINFO* bitmapInfo() const { return reinterpret_cast<const BITMAPINFO*>(info.data()); }
};

// Points the image at a bitmap's palette and rows in place, with the
// header that the reader's view of the bitmap describes.
void viewBitmap(const forms::BitmapView& bitmap, Image& image) {
  BITMAPINFOHEADER header{};
  header.biSize = sizeof header;
  header.biWidth = bitmap.width;
  header.biHeight = bitmap.bottomUp ? bitmap.height : -bitmap.height;
  header.biPlanes = 1;
  header.biBitCount = bitmap.bitsPerPixel;
  header.biCompression = BI_RGB;
  header.biClrUsed = static_cast<DWORD>(bitmap.palette.size() / sizeof(RGBQUAD));
  image.info.assign((sizeof header + bitmap.palette.size()) / sizeof(DWORD), 0);
  std::memcpy(image.info.data(), &header, sizeof header);
  std::memcpy(reinterpret_cast<std::uint8_t*>(image.info.data()) + sizeof header, bitmap.palette.data(),
              bitmap.palette.size());
  image.bits = bitmap.rows.data();
  image.width = bitmap.width;
  image.height = bitmap.height;
}

// Decodes a JPEG with the Windows Imaging Component into top-down 32-bit rows.
bool decodeJpeg(IWICImagingFactory& factory, std::span<const std::uint8_t> file, Image& image) {
  IWICStream* rawStream = nullptr;
  if (FAILED(factory.CreateStream(&rawStream))) return false;
  ComPtr<IWICStream> stream(rawStream);
  // The stream only reads; the API merely lacks a const.
  if (FAILED(stream->InitializeFromMemory(const_cast<BYTE*>(file.data()), static_cast<DWORD>(file.size())))) {
    return false;
  }
  IWICBitmapDecoder* rawDecoder = nullptr;
  if (FAILED(factory.CreateDecoderFromStream(stream.get(), nullptr, WICDecodeMetadataCacheOnDemand, &rawDecoder))) {
    return false;
  }
  ComPtr<IWICBitmapDecoder> decoder(rawDecoder);
  IWICBitmapFrameDecode* rawFrame = nullptr;
  if (FAILED(decoder->GetFrame(0, &rawFrame))) return false;
  ComPtr<IWICBitmapFrameDecode> frame(rawFrame);
  IWICFormatConverter* rawConverter = nullptr;
  if (FAILED(factory.CreateFormatConverter(&rawConverter))) return false;
  ComPtr<IWICFormatConverter> converter(rawConverter);
  if (FAILED(converter->Initialize(frame.get(), GUID_WICPixelFormat32bppBGR, WICBitmapDitherTypeNone, nullptr, 0.0,
                                   WICBitmapPaletteTypeCustom))) {
    return false;
  }
  UINT width = 0;
  UINT height = 0;
  if (FAILED(converter->GetSize(&width, &height)) || width == 0 || height == 0 || width > 0x4000 || height > 0x4000) {
    return false;
  }
  image.decoded.assign(std::size_t{width} * height, 0);
  const UINT stride = width * 4;
  if (FAILED(converter->CopyPixels(nullptr, stride, stride * height, reinterpret_cast<BYTE*>(image.decoded.data())))) {
    return false;
  }
  BITMAPINFOHEADER header{};
  header.biSize = sizeof header;
  header.biWidth = static_cast<LONG>(width);
  header.biHeight = -static_cast<LONG>(height);  // top-down rows, as decoded
  header.biPlanes = 1;
  header.biBitCount = 32;
  header.biCompression = BI_RGB;
  image.info.assign(sizeof header / sizeof(DWORD), 0);
  std::memcpy(image.info.data(), &header, sizeof header);
  image.bits = image.decoded.data();
  image.width = static_cast<int>(width);
  image.height = static_cast<int>(height);
  return true;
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
  Image image;
};

// All that the backend keeps of one loaded window.
struct NativeWindow {
  Win32Backend::State* backend = nullptr;
  WindowHandle handle = 0;
  const WindowDescription* description = nullptr;
  HWND hwnd = nullptr;
  HWND focus = nullptr;
  std::vector<Control> controls;  // in stored order, topmost first

  Control* find(ControlIndex index) {
    for (Control& control : controls) {
      if (control.description->index == index) return &control;
    }
    return nullptr;
  }
};

LRESULT CALLBACK formProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK labelProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK frameProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK pictureProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

template <class T>
T* userData(HWND hwnd) {
  return reinterpret_cast<T*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
}

}  // namespace

struct Win32Backend::State {
  HINSTANCE instance = nullptr;
  HFONT font = nullptr;
  int lineHeight = kFontCellHeight;
  // The advances of the bytes that the labels' texts so far hold; the others
  // are not measured yet.
  forms::Advances advances{};
  std::bitset<256> measured;
  std::u16string characters;  // each byte's character, one UTF-16 unit each
  HICON bigIcon = nullptr;
  HICON smallIcon = nullptr;
  Imaging imaging;
  std::map<WindowHandle, std::unique_ptr<NativeWindow>> windows;
  forms::BackendEvents* events = nullptr;
  // While the error box is up, nothing more reaches the runtime.
  bool reportingError = false;

  forms::BackendEvents* deliverTo() const { return reportingError ? nullptr : events; }

  void registerClasses();
  void createFont();
  void measureAdvances(std::string_view text);
  IWICImagingFactory* imagingFactory() { return imaging.factory(); }
  bool prepareControl(Control& control);
  bool createChild(NativeWindow& window, Control& control);
  void destroy(NativeWindow& window);
};

namespace {

LRESULT CALLBACK formProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  NativeWindow* window = userData<NativeWindow>(hwnd);
  switch (message) {
    case WM_COMMAND:
      // The runtime may destroy this very window inside click(): nothing of
      // it is touched afterwards.
      if (window != nullptr && HIWORD(wParam) == BN_CLICKED && lParam != 0) {
        if (forms::BackendEvents* events = window->backend->deliverTo()) {
          events->click(window->handle, static_cast<ControlIndex>(LOWORD(wParam)));
        }
        return 0;
      }
      break;
    case WM_TIMER:
      if (window != nullptr) {
        if (forms::BackendEvents* events = window->backend->deliverTo()) {
          events->tick(window->handle, static_cast<ControlIndex>(wParam));
        }
      }
      return 0;
    case WM_CLOSE:
      // Closing is the runtime's decision; it calls destroyWindow itself.
      if (window != nullptr) {
        if (forms::BackendEvents* events = window->backend->deliverTo()) events->closeRequested(window->handle);
      }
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

LRESULT CALLBACK labelProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  const Control* control = userData<Control>(hwnd);
  if (message == WM_ERASEBKGND) return 1;
  if (message != WM_PAINT || control == nullptr) return DefWindowProcW(hwnd, message, wParam, lParam);
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(hwnd, &paint);
  RECT client;
  GetClientRect(hwnd, &client);
  fillBackground(dc, client);
  const Win32Backend::State& backend = *control->window->backend;
  HGDIOBJ oldFont = SelectObject(dc, backend.font);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
  int y = 0;
  for (const forms::TextLine& line : control->lines) {
    if (y >= client.bottom) break;
    ExtTextOutW(dc, 0, y, 0, nullptr, wide(control->text) + line.begin, static_cast<UINT>(line.length), nullptr);
    y += backend.lineHeight;
  }
  SelectObject(dc, oldFont);
  EndPaint(hwnd, &paint);
  return 0;
}

LRESULT CALLBACK frameProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_ERASEBKGND) return 1;
  if (message != WM_PAINT) return DefWindowProcW(hwnd, message, wParam, lParam);
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(hwnd, &paint);
  RECT client;
  GetClientRect(hwnd, &client);
  fillBackground(dc, client);
  DrawEdge(dc, &client, EDGE_ETCHED, BF_RECT);
  EndPaint(hwnd, &paint);
  return 0;
}

LRESULT CALLBACK pictureProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  const Control* control = userData<Control>(hwnd);
  if (message == WM_ERASEBKGND) return 1;
  if (message != WM_PAINT || control == nullptr) return DefWindowProcW(hwnd, message, wParam, lParam);
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(hwnd, &paint);
  RECT client;
  GetClientRect(hwnd, &client);
  const Image& image = control->image;
  // One image pixel to one screen pixel from the top-left corner; the
  // window clips what lies past the box, and the rest is background.
  StretchDIBits(dc, 0, 0, image.width, image.height, 0, 0, image.width, image.height, image.bits, image.bitmapInfo(),
                DIB_RGB_COLORS, SRCCOPY);
  const RECT right{image.width, 0, client.right, client.bottom};
  const RECT below{0, image.height, image.width, client.bottom};
  if (right.left < right.right) fillBackground(dc, right);
  if (below.top < below.bottom) fillBackground(dc, below);
  EndPaint(hwnd, &paint);
  return 0;
}

}  // namespace

void Win32Backend::State::registerClasses() {
  struct ClassEntry {
    const wchar_t* name;
    WNDPROC proc;
    HBRUSH background;
  };
  const ClassEntry entries[] = {
      {kFormClass, formProc, GetSysColorBrush(COLOR_BTNFACE)},
      {kLabelClass, labelProc, nullptr},
      {kFrameClass, frameProc, nullptr},
      {kPictureClass, pictureProc, nullptr},
  };
  for (const ClassEntry& entry : entries) {
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = entry.proc;
    windowClass.hInstance = instance;
    windowClass.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    windowClass.hbrBackground = entry.background;
    windowClass.lpszClassName = entry.name;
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

  HDC dc = GetDC(nullptr);
  HGDIOBJ oldFont = SelectObject(dc, font);
  TEXTMETRICW metrics{};
  if (GetTextMetricsW(dc, &metrics)) lineHeight = static_cast<int>(metrics.tmHeight);
  SelectObject(dc, oldFont);
  ReleaseDC(nullptr, dc);

  std::string bytes(advances.size(), '\0');
  for (std::size_t byte = 0; byte < bytes.size(); ++byte) bytes[byte] = static_cast<char>(byte);
  characters = forms::cp1252ToUtf16(bytes);
}

// The labels are laid out with the advances of exactly this font, byte by
// byte of code page 1252. A window's texts hold a few dozen of the 256 bytes,
// so each is measured the first time a text holds it; the new ones are asked
// for one run of consecutive code points at a time.
void Win32Backend::State::measureAdvances(std::string_view text) {
  std::bitset<256> wanted;
  for (const char byte : text) wanted.set(static_cast<unsigned char>(byte));
  wanted &= ~measured;
  if (wanted.none()) return;
  HDC dc = GetDC(nullptr);
  HGDIOBJ oldFont = SelectObject(dc, font);
  for (std::size_t first = 0; first < characters.size(); ++first) {
    if (!wanted[first]) continue;
    std::size_t last = first;
    while (last + 1 < characters.size() && wanted[last + 1] && characters[last + 1] == characters[last] + 1) ++last;
    GetCharWidth32W(dc, characters[first], characters[last], advances.data() + first);
    first = last;
  }
  SelectObject(dc, oldFont);
  ReleaseDC(nullptr, dc);
  measured |= wanted;
}

// Decodes the control's picture and lays out its text, before any native
// window exists. What the description holds the reader has checked; only
// the platform's JPEG decoder can still fail.
bool Win32Backend::State::prepareControl(Control& control) {
  const ControlDescription& description = *control.description;
  control.visible = description.visible;
  const std::string caption = description.caption.value_or(std::string());
  control.text = forms::cp1252ToUtf16(caption);
  switch (description.kind) {
    case ControlKind::Label:
      control.lines = forms::wrapText(caption, forms::toPixels(*description.rect).width, advances);
      return true;
    case ControlKind::PictureBox: {
      const forms::Picture& picture = *description.picture;
      if (picture.bitmap) {
        viewBitmap(*picture.bitmap, control.image);
        return true;
      }
      IWICImagingFactory* factory = imagingFactory();
      return factory != nullptr && decodeJpeg(*factory, picture.bytes, control.image);
    }
    case ControlKind::Button:
    case ControlKind::Frame:
    case ControlKind::Timer:
      return true;
    case ControlKind::Window:
      return false;
  }
  return false;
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

void Win32Backend::State::destroy(NativeWindow& window) {
  for (Control& control : window.controls) {
    if (control.timerRunning) KillTimer(window.hwnd, control.description->index);
    control.timerRunning = false;
  }
  if (window.hwnd != nullptr) {
    SetWindowLongPtrW(window.hwnd, GWLP_USERDATA, 0);
    DestroyWindow(window.hwnd);
    window.hwnd = nullptr;
  }
}

Win32Backend::Win32Backend(void* instance) : state_(std::make_unique<State>()) {
  state_->instance = static_cast<HINSTANCE>(instance);
  state_->bigIcon = static_cast<HICON>(LoadImageW(state_->instance, MAKEINTRESOURCEW(kIconResourceId), IMAGE_ICON,
                                                  GetSystemMetrics(SM_CXICON), GetSystemMetrics(SM_CYICON), 0));
  state_->smallIcon = static_cast<HICON>(LoadImageW(state_->instance, MAKEINTRESOURCEW(kIconResourceId), IMAGE_ICON,
                                                    GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON), 0));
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
  if (state_->windows.contains(handle)) return forms::kStatusBackendFailure;
  auto window = std::make_unique<NativeWindow>();
  window->backend = state_.get();
  window->handle = handle;
  window->description = &description;
  // The labels' texts are wrapped with the advances of their bytes.
  for (const ControlDescription& control : description.controls) {
    if (control.kind == ControlKind::Label && control.caption) state_->measureAdvances(*control.caption);
  }
  // The controls' addresses go into their native windows, so the vector is
  // filled completely before any of those exists.
  window->controls.resize(description.controls.size());
  for (std::size_t i = 0; i < description.controls.size(); ++i) {
    window->controls[i].window = window.get();
    window->controls[i].description = &description.controls[i];
    if (!state_->prepareControl(window->controls[i])) return forms::kStatusBackendFailure;
  }

  const DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_CLIPCHILDREN | (description.hasControlBox() ? WS_SYSMENU : 0);
  const DWORD exStyle = 0;
  const forms::PixelRect client = forms::toPixels(description.client);
  RECT frame{client.left, client.top, client.left + client.width, client.top + client.height};
  AdjustWindowRectEx(&frame, style, FALSE, exStyle);
  const std::u16string caption = forms::cp1252ToUtf16(description.caption.value_or(std::string()));
  window->hwnd = CreateWindowExW(exStyle, kFormClass, wide(caption), style, frame.left, frame.top,
                                 frame.right - frame.left, frame.bottom - frame.top, nullptr, nullptr,
                                 state_->instance, nullptr);
  if (window->hwnd == nullptr) return forms::kStatusBackendFailure;
  SetWindowLongPtrW(window->hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(window.get()));
  SendMessageW(window->hwnd, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(state_->bigIcon));
  SendMessageW(window->hwnd, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(state_->smallIcon));
  for (Control& control : window->controls) {
    if (!state_->createChild(*window, control)) {
      state_->destroy(*window);
      return forms::kStatusBackendFailure;
    }
  }
  state_->windows.emplace(handle, std::move(window));
  return forms::kStatusOk;
}

Status Win32Backend::showWindow(WindowHandle handle) {
  auto found = state_->windows.find(handle);
  if (found == state_->windows.end()) return forms::kStatusBackendFailure;
  NativeWindow& window = *found->second;
  ShowWindow(window.hwnd, SW_SHOW);
  SetForegroundWindow(window.hwnd);
  if (window.focus != nullptr) SetFocus(window.focus);
  UpdateWindow(window.hwnd);
  return forms::kStatusOk;
}

Status Win32Backend::destroyWindow(WindowHandle handle) {
  auto found = state_->windows.find(handle);
  if (found == state_->windows.end()) return forms::kStatusBackendFailure;
  // Unhook the state first: destroying may run inside this window's own
  // message handling, which must then find nothing to deliver.
  std::unique_ptr<NativeWindow> window = std::move(found->second);
  state_->windows.erase(found);
  state_->destroy(*window);
  return forms::kStatusOk;
}

Status Win32Backend::setControlVisible(WindowHandle handle, ControlIndex index, bool visible) {
  auto found = state_->windows.find(handle);
  if (found == state_->windows.end()) return forms::kStatusBackendFailure;
  Control* control = found->second->find(index);
  if (control == nullptr) return forms::kStatusBackendFailure;
  control->visible = visible;
  // Showing or hiding the box's own window repaints that box and what it
  // uncovers, and nothing else.
  if (control->hwnd != nullptr) ShowWindow(control->hwnd, visible ? SW_SHOWNA : SW_HIDE);
  return forms::kStatusOk;
}

Status Win32Backend::controlVisible(WindowHandle handle, ControlIndex index, bool& visible) {
  auto found = state_->windows.find(handle);
  if (found == state_->windows.end()) return forms::kStatusBackendFailure;
  const Control* control = found->second->find(index);
  if (control == nullptr) return forms::kStatusBackendFailure;
  // The control's own flag, whether or not its window is on screen yet.
  visible = control->hwnd != nullptr ? (GetWindowLongW(control->hwnd, GWL_STYLE) & WS_VISIBLE) != 0 : control->visible;
  return forms::kStatusOk;
}

Status Win32Backend::setTimer(WindowHandle handle, ControlIndex index, std::uint32_t intervalMs) {
  auto found = state_->windows.find(handle);
  if (found == state_->windows.end()) return forms::kStatusBackendFailure;
  NativeWindow& window = *found->second;
  Control* control = window.find(index);
  if (control == nullptr || control->description->kind != ControlKind::Timer) return forms::kStatusBackendFailure;
  if (intervalMs == 0) {
    if (control->timerRunning) KillTimer(window.hwnd, index);
    control->timerRunning = false;
    return forms::kStatusOk;
  }
  if (SetTimer(window.hwnd, index, intervalMs, nullptr) == 0) return forms::kStatusBackendFailure;
  control->timerRunning = true;
  return forms::kStatusOk;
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
  // The program ends after this report: no click or tick may reach the
  // runtime from the message box's own loop, nor after it.
  state_->reportingError = true;
  MessageBoxW(nullptr, utf8ToWide(message).c_str(), utf8ToWide(title).c_str(),
              MB_OK | MB_ICONERROR | MB_TASKMODAL | MB_SETFOREGROUND);
}

}  // namespace quastrum::win32
