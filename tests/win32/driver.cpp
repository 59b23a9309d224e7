// End-to-end driver of Quastrum.exe: starts the program, walks the whole
// chain as a user would and checks each window from the outside: caption,
// styles, client size and place, child controls, and the pictures' pixels on
// screen against the picture files themselves.
//
//   driver Quastrum.exe ASSETS_DIR [SHOTS_DIR]
//   driver --error-probe wine_error_probe.exe
//   driver --without-com Quastrum.exe
//
// With SHOTS_DIR, each window is also saved as it shows on screen
// (wine-form1.bmp ... wine-form5.bmp). The second form runs the chain with a
// broken layout for Form2 and checks the run-time error's report and exit
// code; the third does the same for Quastrum.exe with COM kept from loading,
// where Form4, whose picture needs COM, must fail to load. Exit code 0 when
// every check passed.

#include <windows.h>
#include <wincodec.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "forms/status.h"
#include "screen_capture.h"

namespace {

using quastrum::win32::testing::Pixels;
using quastrum::win32::testing::captureScreen;

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

int failures = 0;

void check(bool condition, const std::string& what) {
  std::printf("%s %s\n", condition ? "ok  " : "FAIL", what.c_str());
  std::fflush(stdout);
  if (!condition) ++failures;
}

// UTF-8 for the report.
std::string narrow(const std::wstring& text) {
  if (text.empty()) return {};
  const int size = static_cast<int>(text.size());
  const int length = WideCharToMultiByte(CP_UTF8, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
  std::string result(static_cast<std::size_t>(length), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), size, result.data(), length, nullptr, nullptr);
  return result;
}

std::vector<std::uint8_t> readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The driver reads the picture files with a reading of its own, not the
// program's reader, so that a fault in that reader cannot show the same on
// screen and in what the screen is compared with.
std::uint32_t le32(const std::vector<std::uint8_t>& b, std::size_t at) {
  return static_cast<std::uint32_t>(b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24);
}

// Reads an 8-bit palettised bitmap file (bottom row first), independently of
// the program's own drawing code.
std::optional<Pixels> readBitmap8(const std::string& path) {
  const std::vector<std::uint8_t> file = readFile(path);
  if (file.size() < 54 || file[0] != 'B' || file[1] != 'M' || file[28] != 8) return std::nullopt;
  Pixels pixels;
  pixels.width = static_cast<int>(le32(file, 18));
  pixels.height = static_cast<int>(le32(file, 22));
  const std::size_t headerSize = le32(file, 14);
  const std::size_t bits = le32(file, 10);
  const std::size_t row = (static_cast<std::size_t>(pixels.width) + 3) / 4 * 4;
  if (bits + row * static_cast<std::size_t>(pixels.height) > file.size()) return std::nullopt;
  for (int y = 0; y < pixels.height; ++y) {
    const std::size_t stored = bits + row * static_cast<std::size_t>(pixels.height - 1 - y);
    for (int x = 0; x < pixels.width; ++x) {
      const std::size_t entry = 14 + headerSize + 4 * std::size_t{file[stored + static_cast<std::size_t>(x)]};
      pixels.rgb.push_back(static_cast<std::uint32_t>(file[entry + 2] << 16 | file[entry + 1] << 8 | file[entry]));
    }
  }
  return pixels;
}

// The JPEG through the system's decoder: what matters here is where the
// program puts its pixels, not how they are decoded.
std::optional<Pixels> readJpeg(const std::string& path) {
  IWICImagingFactory* factory = nullptr;
  if (FAILED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory,
                              reinterpret_cast<void**>(&factory)))) {
    return std::nullopt;
  }
  std::optional<Pixels> result;
  const std::wstring widePath(path.begin(), path.end());
  IWICBitmapDecoder* decoder = nullptr;
  IWICBitmapFrameDecode* frame = nullptr;
  IWICFormatConverter* converter = nullptr;
  UINT width = 0;
  UINT height = 0;
  if (SUCCEEDED(factory->CreateDecoderFromFilename(widePath.c_str(), nullptr, GENERIC_READ,
                                                   WICDecodeMetadataCacheOnDemand, &decoder)) &&
      SUCCEEDED(decoder->GetFrame(0, &frame)) && SUCCEEDED(factory->CreateFormatConverter(&converter)) &&
      SUCCEEDED(converter->Initialize(frame, GUID_WICPixelFormat32bppBGR, WICBitmapDitherTypeNone, nullptr, 0.0,
                                      WICBitmapPaletteTypeCustom)) &&
      SUCCEEDED(converter->GetSize(&width, &height))) {
    Pixels pixels;
    pixels.width = static_cast<int>(width);
    pixels.height = static_cast<int>(height);
    pixels.rgb.assign(std::size_t{width} * height, 0);
    if (SUCCEEDED(converter->CopyPixels(nullptr, width * 4, width * height * 4,
                                        reinterpret_cast<BYTE*>(pixels.rgb.data())))) {
      for (std::uint32_t& pixel : pixels.rgb) pixel &= 0xFFFFFF;
      result = std::move(pixels);
    }
  }
  if (converter != nullptr) converter->Release();
  if (frame != nullptr) frame->Release();
  if (decoder != nullptr) decoder->Release();
  factory->Release();
  return result;
}

RECT clientOnScreen(HWND window) {
  RECT client{};
  GetClientRect(window, &client);
  POINT origin{0, 0};
  ClientToScreen(window, &origin);
  return {origin.x, origin.y, origin.x + client.right, origin.y + client.bottom};
}

void saveBitmap(const Pixels& pixels, const std::string& path) {
  BITMAPFILEHEADER file{};
  BITMAPINFOHEADER info{};
  info.biSize = sizeof info;
  info.biWidth = pixels.width;
  info.biHeight = -pixels.height;
  info.biPlanes = 1;
  info.biBitCount = 32;
  info.biCompression = BI_RGB;
  const DWORD size = static_cast<DWORD>(pixels.rgb.size() * 4);
  file.bfType = 0x4D42;
  file.bfOffBits = sizeof file + sizeof info;
  file.bfSize = file.bfOffBits + size;
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(&file), sizeof file);
  out.write(reinterpret_cast<const char*>(&info), sizeof info);
  out.write(reinterpret_cast<const char*>(pixels.rgb.data()), static_cast<std::streamsize>(size));
}

// A picture box on screen: where it is in the client area and what it holds.
struct Box {
  int left;
  int top;
  int width;
  int height;
  const Pixels* picture;
};

// Counts the box's pixels that differ from the rule: the picture unscaled
// from the box's top-left corner, clipped to the box, background elsewhere.
int boxMismatches(const Pixels& client, const Box& box, std::uint32_t background) {
  int wrong = 0;
  for (int y = 0; y < box.height; ++y) {
    for (int x = 0; x < box.width; ++x) {
      const bool inPicture = x < box.picture->width && y < box.picture->height;
      const std::uint32_t expected = inPicture ? box.picture->at(x, y) : background;
      if (client.at(box.left + x, box.top + y) != expected) ++wrong;
    }
  }
  return wrong;
}

// One expected child control, topmost first.
struct Child {
  const wchar_t* className;
  std::wstring text;
};

struct FormCheck {
  const char* name;
  int left;
  int top;
  int width;
  int height;
  bool controlBox;
  std::vector<Child> children;
};

std::wstring spaces(int count) { return std::wstring(static_cast<std::size_t>(count), L' '); }

std::vector<FormCheck> expectedForms() {
  const std::wstring continueText = L"Cliquez pour continuer";
  std::vector<Child> form3;
  for (int i = 0; i < 9; ++i) form3.push_back({L"QuastrumPicture", L""});
  form3.push_back({L"Button", L"STOP"});
  form3.push_back({L"QuastrumFrame", L""});
  form3.push_back({L"QuastrumLabel", L"A vous de jouer pour d\u00e9couvrir la futur femme de votre vie"});
  return {
      {"Form1", 276, 248, 304, 105, false,
       {{L"Button", continueText},
        {L"QuastrumLabel", L"allez d\u00e9couvrir la femme de votre vie"},
        {L"QuastrumLabel", L"Bienvenu sur ce Logiciel Vantorell grace auquel vous"}}},
      {"Form2", 276, 248, 304, 105, false,
       {{L"Button", continueText},
        {L"QuastrumLabel", L"Cliquez simplement sur STOP et vous" + spaces(8) + L"connaitrez la femme de votre vie"},
        {L"QuastrumLabel", L"De superbes jeunes femmes vont d\u00e9filer devant vous yeux"}}},
      {"Form3", 276, 83, 306, 459, false, form3},
      {"Form4", 276, 83, 328, 474, false,
       {{L"Button", L"Exit"},
        {L"QuastrumPicture", L""},
        {L"QuastrumFrame", L""},
        {L"QuastrumLabel", L"Voici la femme de votre vie, Vantorell est heureux de vous" + spaces(21) +
                               L"avoir aid\u00e9 \u00e0 vous rendre HEUREUX"},
        {L"QuastrumLabel", L"FELICITATION !!!!"}}},
      {"Form5", 276, 248, 304, 105, true,
       {{L"QuastrumPicture", L""},
        {L"QuastrumLabel", L"Pour toute r\u00e9clamation : reclamations@vantorell.example"},
        {L"QuastrumLabel", spaces(18) + L"Soyez HEUREUX !!!!!!!!!!!!!" + spaces(18) +
                               L"Vantorell se charge gratuitement de fournir" + spaces(12) +
                               L"rapidement, \u00e0 l'elue de votre choix, vos" + spaces(9) +
                               L"coordonn\u00e9es personnelles, que celle si puisse" + spaces(12) +
                               L"vous contacter tr\u00e9s prochainement"}}},
  };
}

struct Search {
  DWORD processId;
  HWND found;
};

BOOL CALLBACK findShown(HWND window, LPARAM data) {
  auto* search = reinterpret_cast<Search*>(data);
  DWORD owner = 0;
  GetWindowThreadProcessId(window, &owner);
  wchar_t className[64] = {};
  GetClassNameW(window, className, 64);
  if (owner == search->processId && IsWindowVisible(window) && std::wcscmp(className, L"QuastrumForm") == 0) {
    search->found = window;
    return FALSE;
  }
  return TRUE;
}

// The program's one shown top-level window, if any.
HWND shownWindow(DWORD processId) {
  Search search{processId, nullptr};
  EnumWindows(findShown, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

// Waits for a shown window of the program other than `previous`.
HWND waitForWindow(DWORD processId, HWND previous) {
  const auto deadline = Clock::now() + 15s;
  while (Clock::now() < deadline) {
    HWND window = shownWindow(processId);
    if (window != nullptr && window != previous) {
      std::this_thread::sleep_for(500ms);  // let it paint
      return window;
    }
    std::this_thread::sleep_for(50ms);
  }
  return nullptr;
}

std::wstring windowText(HWND window) {
  wchar_t text[512] = {};
  GetWindowTextW(window, text, 512);
  return text;
}

void checkWindow(HWND window, const FormCheck& form) {
  const std::string name = form.name;
  check(windowText(window) == L"Solvendra", name + ": caption \"Solvendra\"");
  check(FindWindowW(L"QuastrumForm", L"Solvendra") == window, name + ": found by class and caption");
  const LONG style = GetWindowLongW(window, GWL_STYLE);
  check((style & WS_CAPTION) == WS_CAPTION, name + ": has a title bar");
  check(((style & WS_SYSMENU) != 0) == form.controlBox,
        name + (form.controlBox ? ": system menu and close button" : ": no system menu, no close button"));
  check((style & (WS_THICKFRAME | WS_MAXIMIZEBOX | WS_MINIMIZEBOX)) == 0, name + ": no sizing border, no min/max box");
  RECT client{};
  GetClientRect(window, &client);
  check(client.right == form.width && client.bottom == form.height,
        name + ": client area " + std::to_string(form.width) + " x " + std::to_string(form.height) + " (is " +
            std::to_string(client.right) + " x " + std::to_string(client.bottom) + ")");
  const RECT onScreen = clientOnScreen(window);
  check(onScreen.left == form.left && onScreen.top == form.top,
        name + ": client area at " + std::to_string(form.left) + ", " + std::to_string(form.top) + " (is " +
            std::to_string(onScreen.left) + ", " + std::to_string(onScreen.top) + ")");


  std::vector<HWND> children;
  for (HWND child = GetWindow(window, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
    children.push_back(child);
  }
  check(children.size() == form.children.size(), name + ": " + std::to_string(form.children.size()) +
                                                     " child windows (is " + std::to_string(children.size()) + ")");
  for (std::size_t i = 0; i < children.size() && i < form.children.size(); ++i) {
    wchar_t className[64] = {};
    GetClassNameW(children[i], className, 64);
    const Child& expected = form.children[i];
    const bool classOk = _wcsicmp(className, expected.className) == 0;
    const std::wstring text = windowText(children[i]);
    check(classOk && text == expected.text, name + ": child " + std::to_string(i + 1) + " from the top is " +
                                                narrow(expected.className) + " \"" + narrow(expected.text) + "\"" +
                                                (classOk ? "" : " (class " + narrow(className) + ")") +
                                                (text == expected.text ? "" : " (text \"" + narrow(text) + "\")"));
    check((GetWindowLongW(children[i], GWL_STYLE) & WS_CLIPSIBLINGS) != 0,
          name + ": child " + std::to_string(i + 1) + " clips its siblings");
  }
}

HWND findButton(HWND window) {
  for (HWND child = GetWindow(window, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
    wchar_t className[64] = {};
    GetClassNameW(child, className, 64);
    if (_wcsicmp(className, L"Button") == 0) return child;
  }
  return nullptr;
}

// A left click through the system's input queue, as the mouse makes it.
void clickAt(int x, int y) {
  SetCursorPos(x, y);
  std::this_thread::sleep_for(100ms);
  INPUT inputs[2] = {};
  inputs[0].type = INPUT_MOUSE;
  inputs[0].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
  inputs[1].type = INPUT_MOUSE;
  inputs[1].mi.dwFlags = MOUSEEVENTF_LEFTUP;
  SendInput(1, &inputs[0], sizeof(INPUT));
  std::this_thread::sleep_for(80ms);
  SendInput(1, &inputs[1], sizeof(INPUT));
}

void clickButton(HWND button) {
  RECT rect{};
  GetWindowRect(button, &rect);
  clickAt((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
}

// A left click on the close button at the right end of the title bar.
void clickCloseButton(HWND window) {
  RECT frame{};
  GetWindowRect(window, &frame);
  const RECT client = clientOnScreen(window);
  const int border = client.left - frame.left;
  const int buttonSize = client.top - frame.top - border;  // the caption's height
  clickAt(frame.right - border - buttonSize / 2 - 1, frame.top + border + buttonSize / 2);
}

// Retries a pixel check while the window may still be painting.
template <class Check>
int settle(HWND window, Check mismatches) {
  int wrong = 0;
  for (int attempt = 0; attempt < 20; ++attempt) {
    wrong = mismatches(captureScreen(clientOnScreen(window)));
    if (wrong == 0) break;
    std::this_thread::sleep_for(100ms);
  }
  return wrong;
}

struct Assets {
  std::vector<Pixels> cycle;  // Picture1 to Picture9
  Pixels result;
  Pixels closing;
};

// Form3's boxes in the order of the cycle, Picture1 first.
std::vector<Box> cycleBoxes(const Assets& assets) {
  const int rects[9][4] = {{16, 48, 273, 353}, {24, 48, 257, 353}, {24, 48, 257, 353},
                           {16, 40, 273, 361}, {24, 48, 257, 353}, {48, 72, 209, 297},
                           {40, 64, 225, 313}, {48, 72, 209, 305}, {48, 64, 193, 313}};
  std::vector<Box> boxes;
  for (int i = 0; i < 9; ++i) boxes.push_back({rects[i][0], rects[i][1], rects[i][2], rects[i][3], &assets.cycle[static_cast<std::size_t>(i)]});
  return boxes;
}

// Which of the cycle's pictures the screen shows, by a full match of its box
// (another box may only lie inside it, so the whole box must match).
int shownPicture(const Pixels& client, const std::vector<Box>& boxes, std::uint32_t background) {
  for (std::size_t i = 0; i < boxes.size(); ++i) {
    if (boxMismatches(client, boxes[i], background) == 0) return static_cast<int>(i) + 1;
  }
  return 0;
}

void checkDrawWindow(HWND window, const Assets& assets, std::uint32_t background) {
  const std::vector<Box> boxes = cycleBoxes(assets);
  const Box& first = boxes[0];
  const Pixels atOpen = captureScreen(clientOnScreen(window));
  // Only Picture1 at first; the runtime may already have stepped if the
  // window was slow to come up, so the first read is taken as it comes.
  const int openShown = shownPicture(atOpen, boxes, background);
  check(openShown != 0, "Form3: one of the nine pictures shows whole in its box (Picture" + std::to_string(openShown) + ")");

  // Picture1's cut columns and its background strip, read once it shows.
  bool sawFirst = false;
  std::set<int> seen;
  std::vector<int> order;
  Clock::time_point firstChange{};
  Clock::time_point lastChange{};
  int stepsSeen = 0;
  const auto start = Clock::now();
  const auto deadline = start + 6s;
  int torn = 0;
  // At least 1.5 s of reads, enough for three rounds of the cycle.
  while (Clock::now() < deadline && (seen.size() < 9 || !sawFirst || Clock::now() < start + 1500ms)) {
    const Pixels client = captureScreen(clientOnScreen(window));
    const int shown = shownPicture(client, boxes, background);
    if (shown == 0) {
      ++torn;
    } else {
      if (order.empty() || order.back() != shown) {
        if (!order.empty()) {
          stepsSeen += (shown - order.back() + 9) % 9;
          if (stepsSeen == (shown - order.back() + 9) % 9) firstChange = Clock::now();
          lastChange = Clock::now();
        }
        order.push_back(shown);
      }
      seen.insert(shown);
      if (shown == 1 && !sawFirst) {
        sawFirst = true;
        bool cutColumn = true;
        bool imageDiffers = false;
        for (int y = 0; y < first.height; ++y) {
          if (client.at(first.left + first.width, first.top + y) != background) cutColumn = false;
          if (y < first.picture->height && first.picture->at(first.width, y) != background) imageDiffers = true;
        }
        check(cutColumn && imageDiffers, "Form3: Picture1's 8 rightmost columns are not drawn past its box");
        bool strip = true;
        for (int x = 0; x < first.width; ++x) {
          for (int y = first.picture->height; y < first.height; ++y) {
            if (client.at(first.left + x, first.top + y) != background) strip = false;
          }
        }
        check(strip && first.height - first.picture->height == 2, "Form3: a 2-px background strip below Picture1");
      }
    }
    std::this_thread::sleep_for(7ms);
  }
  check(sawFirst, "Form3: Picture1 shows, its image clipped to the box");
  check(seen.size() == 9, "Form3: all nine pictures show in their boxes, clipped or with their strips (" +
                              std::to_string(seen.size()) + " seen, " + std::to_string(torn) + " reads mid-paint)");
  // A step that fell between two reads shows as a jump of two; any other
  // move means the cycle runs out of order.
  bool inOrder = order.size() >= 9;
  int singleSteps = 0;
  for (std::size_t i = 1; i < order.size(); ++i) {
    const int move = (order[i] - order[i - 1] + 9) % 9;
    if (move == 1) ++singleSteps;
    if (move != 1 && move != 2) inOrder = false;
  }
  if (singleSteps * 4 < static_cast<int>(order.size() - 1) * 3) inOrder = false;
  std::string sequence;
  for (std::size_t i = 0; i < order.size() && i < 30; ++i) sequence += std::to_string(order[i]) + " ";
  check(inOrder, "Form3: the cycle steps Picture1, Picture2, ..., Picture9, Picture1 in order (" + sequence + ")");
  // From the first change seen to the last, each step is one interval.
  const int firstStep = order.size() > 1 ? (order[1] - order[0] + 9) % 9 : 0;
  const long long periodMs =
      stepsSeen > firstStep
          ? std::chrono::duration_cast<std::chrono::milliseconds>(lastChange - firstChange).count() / (stepsSeen - firstStep)
          : 0;
  check(periodMs >= 40 && periodMs <= 100,
        "Form3: the cycle steps about every 50 ms (" + std::to_string(periodMs) + " ms a step over " +
            std::to_string(stepsSeen - firstStep) + " steps)");

  // Two reads 100 ms and more apart show different pictures.
  int steps = 0;
  for (int i = 0; i < 5; ++i) {
    const int before = shownPicture(captureScreen(clientOnScreen(window)), boxes, background);
    std::this_thread::sleep_for(120ms);
    const int after = shownPicture(captureScreen(clientOnScreen(window)), boxes, background);
    if (before != 0 && after != 0 && before != after) ++steps;
  }
  check(steps >= 3, "Form3: reads 120 ms apart show different pictures (" + std::to_string(steps) + " of 5)");
}

void checkResultWindow(HWND window, const Assets& assets, std::uint32_t background) {
  const Box box{24, 72, 281, 353, &assets.result};
  const int wrong = settle(window, [&](const Pixels& client) { return boxMismatches(client, box, background); });
  check(wrong == 0, "Form4: the result picture's full width and top 353 rows, a 3-px strip right of it (" +
                        std::to_string(wrong) + " pixels differ)");
  const Pixels client = captureScreen(clientOnScreen(window));
  bool belowBox = true;
  for (int x = 0; x < assets.result.width; ++x) {
    if (client.at(box.left + x, box.top + box.height) != background) belowBox = false;
  }
  check(belowBox, "Form4: nothing of the picture's lower 47 rows below the box");
}

// Lines of a label that must show, seen as dark pixels in each line's band.
// The program's font has 12-px lines.
struct LabelLines {
  std::size_t form;  // 0 for Form1
  const char* what;
  int left;
  int top;
  int width;
  int lines;
  int firstInkAtLeast;  // where the first line's ink may start, from the label's left
};

constexpr int kLineHeight = 12;

const LabelLines kLabelLines[] = {
    {1, "Form2: Label2 shows its two lines, broken at the run of spaces", 72, 32, 185, 2, 0},
    {3, "Form4: Label2 shows two lines above the frame", 24, 32, 281, 2, 0},
    {4, "Form5: Label1 shows five lines, the first after its 18 leading spaces", 72, 8, 225, 5, 40},
};

bool isInk(std::uint32_t pixel) {
  const int sum = static_cast<int>((pixel >> 16 & 0xFF) + (pixel >> 8 & 0xFF) + (pixel & 0xFF));
  return sum < 3 * 110;
}

void checkLabelLines(HWND window, std::size_t form) {
  for (const LabelLines& label : kLabelLines) {
    if (label.form != form) continue;
    const Pixels client = captureScreen(clientOnScreen(window));
    bool allLines = true;
    int firstInk = -1;
    for (int line = 0; line < label.lines; ++line) {
      int ink = 0;
      for (int y = label.top + line * kLineHeight + 2; y < label.top + line * kLineHeight + 10; ++y) {
        for (int x = label.left; x < label.left + label.width && x < client.width; ++x) {
          if (!isInk(client.at(x, y))) continue;
          ++ink;
          if (line == 0 && (firstInk < 0 || x - label.left < firstInk)) firstInk = x - label.left;
        }
      }
      if (ink < 10) allLines = false;
    }
    check(allLines && firstInk >= label.firstInkAtLeast,
          std::string(label.what) + " (first ink " + std::to_string(firstInk) + " px in)");
  }
}

// Wine answers no WM_GETICON from another process, so the icon is looked for
// where it shows: at the left of Form5's title bar, the one window with a
// system menu. The heart is pure red.
void checkTitleBarIcon(HWND window) {
  RECT frame{};
  GetWindowRect(window, &frame);
  const RECT client = clientOnScreen(window);
  const RECT titleStart{frame.left, frame.top, client.left + 24, client.top};
  const Pixels title = captureScreen(titleStart);
  int red = 0;
  for (std::uint32_t pixel : title.rgb) red += pixel == 0xFF0000 ? 1 : 0;
  check(red >= 40, "Form5: the heart icon at the left of the title bar (" + std::to_string(red) + " red pixels)");
}

void checkClosingWindow(HWND window, const Assets& assets, std::uint32_t background) {
  const Box box{8, 8, 49, 49, &assets.closing};
  const int wrong = settle(window, [&](const Pixels& client) { return boxMismatches(client, box, background); });
  check(wrong == 0, "Form5: the picture's 49 columns and top 49 rows in its box (" + std::to_string(wrong) +
                        " pixels differ)");
  const Pixels client = captureScreen(clientOnScreen(window));
  bool rightColumnWhite = true;
  for (int y = 0; y < box.height; ++y) {
    if (client.at(box.left + 48, box.top + y) != 0xFFFFFF) rightColumnWhite = false;
  }
  check(rightColumnWhite, "Form5: the white right column shows");
  bool bottomRowHidden = true;
  for (int x = 0; x < box.width; ++x) {
    if (client.at(box.left + x, box.top + box.height) != background) bottomRowHidden = false;
  }
  check(bottomRowHidden && assets.closing.at(10, 51) == 0xFFFFFF, "Form5: the white bottom row does not show");
}

struct DialogSearch {
  DWORD processId;
  HWND found;
};

BOOL CALLBACK findDialog(HWND window, LPARAM data) {
  auto* search = reinterpret_cast<DialogSearch*>(data);
  DWORD owner = 0;
  GetWindowThreadProcessId(window, &owner);
  wchar_t className[64] = {};
  GetClassNameW(window, className, 64);
  if (owner == search->processId && IsWindowVisible(window) && std::wcscmp(className, L"#32770") == 0) {
    search->found = window;
    return FALSE;
  }
  return TRUE;
}

HWND waitForDialog(DWORD processId) {
  const auto deadline = Clock::now() + 10s;
  while (Clock::now() < deadline) {
    DialogSearch search{processId, nullptr};
    EnumWindows(findDialog, reinterpret_cast<LPARAM>(&search));
    if (search.found != nullptr) {
      std::this_thread::sleep_for(300ms);
      return search.found;
    }
    std::this_thread::sleep_for(50ms);
  }
  return nullptr;
}

bool startProgram(const std::string& program, PROCESS_INFORMATION& process) {
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  std::string commandLine = "\"" + program + "\"";
  return CreateProcessA(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &process) != 0;
}

// Waits for the program's end and checks its exit code.
void checkExit(PROCESS_INFORMATION& process, bool zero, const std::string& after) {
  const DWORD waited = WaitForSingleObject(process.hProcess, 10000);
  check(waited == WAIT_OBJECT_0, "the program ended " + after);
  if (waited != WAIT_OBJECT_0) {
    TerminateProcess(process.hProcess, 99);
    WaitForSingleObject(process.hProcess, 5000);
  }
  DWORD exitCode = 0xFFFFFFFF;
  GetExitCodeProcess(process.hProcess, &exitCode);
  check(waited == WAIT_OBJECT_0 && (exitCode == 0) == zero,
        std::string(zero ? "exit code 0" : "non-zero exit code") + " (is " + std::to_string(exitCode) + ")");
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
}

// A run that ends in the run-time error box: the windows whose buttons are
// clicked on the way, one after the other, and the failing window that the
// box must name with the status.
struct ErrorRun {
  const char* what;
  std::vector<const char*> clicked;
  const char* failing;
  quastrum::forms::Status status;
};

// The error box names the status, the object and the operation, no window
// of the chain is left, and the program ends with a non-zero code once the
// box is dismissed.
void runToError(const std::string& program, const ErrorRun& run) {
  const std::string what = run.what;
  PROCESS_INFORMATION process{};
  const bool started = startProgram(program, process);
  check(started, what + " started");
  if (!started) return;
  HWND previous = nullptr;
  for (const char* name : run.clicked) {
    HWND window = waitForWindow(process.dwProcessId, previous);
    HWND button = window != nullptr ? findButton(window) : nullptr;
    check(button != nullptr, what + ": " + name + " shown with its button");
    if (button == nullptr) break;
    clickButton(button);
    previous = window;
  }
  HWND dialog = waitForDialog(process.dwProcessId);
  check(dialog != nullptr, what + ": an error message box shows after the click");
  if (dialog != nullptr) {
    check(windowText(dialog) == L"Quastrum", what + ": the box is titled \"Quastrum\" (is \"" +
                                                narrow(windowText(dialog)) + "\")");
    std::wstring message;
    HWND okButton = nullptr;
    for (HWND child = GetWindow(dialog, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
      wchar_t className[64] = {};
      GetClassNameW(child, className, 64);
      if (_wcsicmp(className, L"Static") == 0) message += windowText(child);
      if (_wcsicmp(className, L"Button") == 0) okButton = child;
    }
    const std::string text = narrow(message);
    const std::string status = quastrum::forms::describeStatus(run.status);
    check(text.find(status) != std::string::npos, what + ": the message names the status (\"" + text + "\")");
    check(text.find(run.failing) != std::string::npos,
          what + ": the message names the object " + run.failing);
    check(text.find("Visible") != std::string::npos, what + ": the message names the operation");
    check(shownWindow(process.dwProcessId) == nullptr, what + ": no window of the chain is left on screen");
    check(okButton != nullptr, what + ": the box has its OK button");
    if (okButton != nullptr) clickButton(okButton);
  }
  checkExit(process, false, "after the error box was dismissed");
}

// Wine's per-program DLL settings: a DLL set to "" there (disabled) does not
// load in that program. The key goes again with this object.
class DisabledDll {
 public:
  DisabledDll(const std::wstring& program, const std::wstring& dll)
      : key_(L"Software\\Wine\\AppDefaults\\" + program) {
    const std::wstring overrides = key_ + L"\\DllOverrides";
    set_ = RegSetKeyValueW(HKEY_CURRENT_USER, overrides.c_str(), dll.c_str(), REG_SZ, L"", sizeof(wchar_t)) ==
           ERROR_SUCCESS;
  }
  ~DisabledDll() { RegDeleteTreeW(HKEY_CURRENT_USER, key_.c_str()); }
  DisabledDll(const DisabledDll&) = delete;
  DisabledDll& operator=(const DisabledDll&) = delete;
  bool set() const { return set_; }

 private:
  std::wstring key_;
  bool set_ = false;
};

// Without COM the JPEG cannot be decoded: "STOP" on Form3 must fail to load
// Form4, as when the imaging component is missing.
void runWithoutCom(const std::string& program) {
  const std::string file = program.substr(program.find_last_of("\\/") + 1);
  const DisabledDll ole32(std::wstring(file.begin(), file.end()), L"ole32");
  check(ole32.set(), "ole32 disabled for " + file);
  runToError(program, {"without COM", {"Form1", "Form2", "Form3"}, "Form4", quastrum::forms::kStatusBackendFailure});
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr,
                 "usage: driver Quastrum.exe ASSETS_DIR [SHOTS_DIR]\n       driver --error-probe PROBE.exe\n"
                 "       driver --without-com Quastrum.exe\n");
    return 2;
  }
  SetProcessDPIAware();
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  const std::string mode = argv[1];
  if (mode == "--error-probe" || mode == "--without-com") {
    if (mode == "--without-com") {
      runWithoutCom(argv[2]);
    } else {
      // Form2's stored layout is broken in the probe: Form1's click fails.
      runToError(argv[2], {"error probe", {"Form1"}, "Form2", quastrum::forms::kStatusBrokenLayout});
    }
    std::printf("%d check(s) failed\n", failures);
    return failures == 0 ? 0 : 1;
  }
  const std::string program = argv[1];
  const std::string assetsDir = argv[2];
  const std::string shotsDir = argc > 3 ? argv[3] : "";

  Assets assets;
  bool assetsRead = true;
  for (int i = 1; i <= 9; ++i) {
    auto picture = readBitmap8(assetsDir + "/form3_picture" + std::to_string(i) + ".bmp");
    assetsRead = assetsRead && picture.has_value();
    assets.cycle.push_back(picture.value_or(Pixels{1, 1, {0}}));
  }
  auto result = readJpeg(assetsDir + "/form4_picture1.jpg");
  auto closing = readBitmap8(assetsDir + "/form5_picture1.bmp");
  assetsRead = assetsRead && result && closing;
  check(assetsRead, "picture files read from " + assetsDir);
  if (!assetsRead) return 1;
  assets.result = *result;
  assets.closing = *closing;
  const COLORREF face = GetSysColor(COLOR_BTNFACE);
  const std::uint32_t background = static_cast<std::uint32_t>(GetRValue(face) << 16 | GetGValue(face) << 8 | GetBValue(face));

  PROCESS_INFORMATION process{};
  const bool started = startProgram(program, process);
  check(started, "Quastrum.exe started");
  if (!started) return 1;

  const std::vector<FormCheck> forms = expectedForms();
  HWND previous = nullptr;
  for (std::size_t i = 0; i < forms.size(); ++i) {
    const FormCheck& form = forms[i];
    HWND window = waitForWindow(process.dwProcessId, previous);
    check(window != nullptr, std::string(form.name) + ": shown");
    if (window == nullptr) break;
    check(previous == nullptr || !IsWindow(previous), std::string(form.name) + ": the window before it is gone");
    checkWindow(window, form);
    if (!shotsDir.empty()) {
      RECT frame{};
      GetWindowRect(window, &frame);
      saveBitmap(captureScreen(frame), shotsDir + "/wine-form" + std::to_string(i + 1) + ".bmp");
    }
    checkLabelLines(window, i);
    if (i == 2) checkDrawWindow(window, assets, background);
    if (i == 3) checkResultWindow(window, assets, background);
    if (i == 4) {
      checkTitleBarIcon(window);
      checkClosingWindow(window, assets, background);
      clickCloseButton(window);
    } else {
      HWND button = findButton(window);
      check(button != nullptr, std::string(form.name) + ": has its button");
      if (button == nullptr) break;
      GUITHREADINFO thread{};
      thread.cbSize = sizeof thread;
      GetGUIThreadInfo(GetWindowThreadProcessId(window, nullptr), &thread);
      check(thread.hwndFocus == button, std::string(form.name) + ": keyboard focus on the button");
      clickButton(button);
    }
    previous = window;
  }

  checkExit(process, true, "after Form5 was closed");
  std::printf("%d check(s) failed\n", failures);
  return failures == 0 ? 0 : 1;
}
