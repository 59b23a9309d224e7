// Starts a program on the X display and ends it once it maps its first
// top-level window and has drawn text in it (the caption of a button or a
// label over the window's light background).
// Prints, on one line, the milliseconds from the start to the map, to the
// text drawn, and the program's peak resident memory (VmHWM) after a further
// settling delay. Run it on a display without a window manager, so that the
// program's own windows are the root's direct children.
//
// Usage: wait_mapped [--map-only] SETTLE_MS PROGRAM [ARGS...]
// With --map-only it does not wait for text (for a window that shows none).

#include <xcb/xcb.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

namespace {

long peakResidentKiB(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmHWM:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
  }
  return -1;
}

// Whether the window shows its text yet: most of it painted light (the
// window's background, not the black of a window not yet drawn) and some
// pixels nearly black (32-bit pixels, blue first).
bool hasText(xcb_connection_t* connection, xcb_window_t window) {
  std::unique_ptr<xcb_get_geometry_reply_t, decltype(&std::free)> geometry(
      xcb_get_geometry_reply(connection, xcb_get_geometry(connection, window), nullptr), &std::free);
  if (!geometry) return false;
  std::unique_ptr<xcb_get_image_reply_t, decltype(&std::free)> image(
      xcb_get_image_reply(connection,
                          xcb_get_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, window, 0, 0, geometry->width,
                                        geometry->height, ~0u),
                          nullptr),
      &std::free);
  if (!image) return false;
  const std::uint8_t* pixels = xcb_get_image_data(image.get());
  const int length = xcb_get_image_data_length(image.get());
  int light = 0;
  int dark = 0;
  for (int i = 0; i + 3 < length; i += 4) {
    if (pixels[i] > 200 && pixels[i + 1] > 200 && pixels[i + 2] > 200) ++light;
    if (pixels[i] < 24 && pixels[i + 1] < 24 && pixels[i + 2] < 24) ++dark;
  }
  return dark > 0 && light * 8 > length;
}

}  // namespace

int main(int argc, char** argv) {
  const bool mapOnly = argc > 1 && std::string(argv[1]) == "--map-only";
  if (mapOnly) {
    --argc;
    ++argv;
  }
  if (argc < 3) {
    std::fprintf(stderr, "usage: wait_mapped [--map-only] SETTLE_MS PROGRAM [ARGS...]\n");
    return 2;
  }
  const int settleMs = std::atoi(argv[1]);
  xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
  if (xcb_connection_has_error(connection) != 0) {
    std::fprintf(stderr, "wait_mapped: cannot connect to the display\n");
    return 2;
  }
  const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
  const std::uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
  xcb_change_window_attributes(connection, root, XCB_CW_EVENT_MASK, &mask);
  // A round trip, so that the selection holds before the program starts.
  std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));

  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    execvp(argv[2], argv + 2);
    _exit(127);
  }
  const auto sinceStart = [&start] {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  };
  double mappedMs = -1;
  xcb_window_t window = 0;
  while (xcb_generic_event_t* event = xcb_wait_for_event(connection)) {
    if ((event->response_type & 0x7F) == XCB_MAP_NOTIFY) {
      window = reinterpret_cast<xcb_map_notify_event_t*>(event)->window;
      mappedMs = sinceStart();
    }
    std::free(event);
    if (window != 0) break;
  }
  double drawnMs = -1;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!mapOnly && window != 0 && std::chrono::steady_clock::now() < deadline) {
    if (hasText(connection, window)) {
      drawnMs = sinceStart();
      break;
    }
    std::this_thread::sleep_for(std::chrono::microseconds(500));
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(settleMs));
  const long peakKiB = peakResidentKiB(pid);
  kill(pid, SIGTERM);
  waitpid(pid, nullptr, 0);
  xcb_disconnect(connection);
  std::printf("%.2f %.2f %ld\n", mappedMs, drawnMs, peakKiB);
  return mappedMs < 0 || (!mapOnly && drawnMs < 0) ? 1 : 0;
}
