// The floor for Quastrum.exe's start-up: a plain Win32 program that shows one
// window like Form1 (its caption, client size and place, its two labels'
// texts and its button, in the program's font and with its icon) and runs the
// message loop, with no stored layout, forms runtime or backend behind it.
// tools/bench/measure_wine.sh measures the program against it under Wine.

#include <windows.h>

namespace {

constexpr wchar_t kWindowClass[] = L"BareWin32Window";
constexpr int kIconResourceId = 1;

// Form1's client area on the screen, in pixels.
constexpr RECT kClient{276, 248, 276 + 304, 248 + 105};

struct Child {
  const wchar_t* className;
  const wchar_t* text;
  DWORD style;
  int left;
  int top;
  int width;
  int height;
};

// Form1's controls in its stored order, in pixels; none overlaps another.
constexpr Child kChildren[] = {
    {L"BUTTON", L"Cliquez pour continuer", WS_TABSTOP | BS_PUSHBUTTON, 88, 64, 121, 33},
    {L"STATIC", L"allez d\u00e9couvrir la femme de votre vie", SS_LEFT, 64, 32, 193, 25},
    {L"STATIC", L"Bienvenu sur ce Logiciel Vantorell grace auquel vous", SS_LEFT, 24, 8, 257, 25},
};

LRESULT CALLBACK windowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_DESTROY) {
    PostQuitMessage(0);
    return 0;
  }
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

HICON loadIcon(HINSTANCE instance, int widthMetric, int heightMetric) {
  return static_cast<HICON>(LoadImageW(instance, MAKEINTRESOURCEW(kIconResourceId), IMAGE_ICON,
                                       GetSystemMetrics(widthMetric), GetSystemMetrics(heightMetric), 0));
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  SetProcessDPIAware();
  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof windowClass;
  windowClass.lpfnWndProc = windowProc;
  windowClass.hInstance = instance;
  windowClass.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
  windowClass.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
  windowClass.lpszClassName = kWindowClass;
  windowClass.hIcon = loadIcon(instance, SM_CXICON, SM_CYICON);
  windowClass.hIconSm = loadIcon(instance, SM_CXSMICON, SM_CYSMICON);
  if (RegisterClassExW(&windowClass) == 0) return 1;

  // The program's font, with the same fallback.
  HFONT font = CreateFontW(12, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, ANSI_CHARSET, OUT_DEFAULT_PRECIS,
                           CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_SWISS, L"Tahoma");
  if (font == nullptr) font = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));

  const DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_CLIPCHILDREN;
  RECT frame = kClient;
  AdjustWindowRectEx(&frame, style, FALSE, 0);
  HWND window = CreateWindowExW(0, kWindowClass, L"Solvendra", style, frame.left, frame.top, frame.right - frame.left,
                                frame.bottom - frame.top, nullptr, nullptr, instance, nullptr);
  if (window == nullptr) return 1;
  HWND button = nullptr;
  for (const Child& child : kChildren) {
    HWND hwnd = CreateWindowExW(0, child.className, child.text, WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | child.style,
                                child.left, child.top, child.width, child.height, window, nullptr, instance, nullptr);
    if (hwnd == nullptr) return 1;
    SendMessageW(hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    if (button == nullptr) button = hwnd;
  }
  ShowWindow(window, SW_SHOW);
  SetFocus(button);
  UpdateWindow(window);

  MSG message{};
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  DeleteObject(font);
  return static_cast<int>(message.wParam);
}
