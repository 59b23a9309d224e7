// Runs Form3 on the Qt backend, with its real timer and its real handler,
// and records when each tick arrives. Prints the spread of the tick period
// and the processor time the process spent per second of the cycle.
//
// Usage: qt_tick_probe [TICKS]   (400 when not given)

#include <QApplication>

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <numeric>
#include <vector>

#include "forms/qt/qt_backend.h"
#include "forms/runtime.h"
#include "screens/screens.h"

namespace {

using Clock = std::chrono::steady_clock;

// Sums user and system time for the whole process, all threads included, so only the difference
// between two readings is meaningful. Microseconds are scaled to seconds: 2 s and 500000 us give
// 2.5.
double processorSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Passes every event on to the runtime and notes the time of each tick.
class TimedEvents final : public quastrum::forms::BackendEvents {
 public:
  // Keeps references to the runtime and the backend, so both must outlive this object.
  TimedEvents(quastrum::forms::BackendEvents& runtime, quastrum::forms::Backend& backend, std::size_t ticks)
      : runtime_(runtime), backend_(backend), wanted_(ticks) {}

  void click(quastrum::forms::WindowHandle window, quastrum::forms::ControlIndex control) override {
    runtime_.click(window, control);
  }
  void tick(quastrum::forms::WindowHandle window, quastrum::forms::ControlIndex timer) override {
    // The processor reading starts at the first tick, before its handler runs, which leaves
    // start-up and the opening of the form out of the figure.
    if (times.empty()) startCpu = processorSeconds();
    // Stamped before forwarding, so the handler's own running time does not shift this tick's
    // arrival.
    times.push_back(Clock::now());
    runtime_.tick(window, timer);
    // N periods need N + 1 stamps: with 400 wanted, the loop is asked to quit on tick 401, after
    // that tick's handler has returned.
    if (times.size() > wanted_) {
      endCpu = processorSeconds();
      backend_.quit(0);
    }
  }
  void closeRequested(quastrum::forms::WindowHandle window) override { runtime_.closeRequested(window); }

  std::vector<Clock::time_point> times;
  double startCpu = 0;
  double endCpu = 0;

 private:
  quastrum::forms::BackendEvents& runtime_;
  quastrum::forms::Backend& backend_;
  std::size_t wanted_;
};

// Interpolates linearly between neighbouring ranks. The input must be ascending and not empty,
// since size() - 1 would wrap on zero. With five values and p = 95, at is 3.8, so the result lies
// 0.8 of the way from sorted[3] to sorted[4].
double percentile(const std::vector<double>& sorted, double p) {
  const double at = p / 100.0 * static_cast<double>(sorted.size() - 1);
  const auto below = static_cast<std::size_t>(at);
  // The clamp keeps the upper index in range when at falls on the last element, as with p = 100 or
  // a single value.
  const std::size_t above = std::min(below + 1, sorted.size() - 1);
  return sorted[below] + (sorted[above] - sorted[below]) * (at - static_cast<double>(below));
}

}  // namespace

int main(int argc, char** argv) {
  // Text that is not a number parses as 0; the run then quits on its first tick, has no period and
  // returns 1.
  const std::size_t ticks = argc > 1 ? static_cast<std::size_t>(std::strtoul(argv[1], nullptr, 10)) : 400;
  QApplication application(argc, argv);
  quastrum::qt::QtBackend backend;
  quastrum::forms::Runtime runtime(backend, quastrum::screens::project());
  quastrum::forms::Window& form3 = runtime.createOnFirstUse("Form3");
  if (quastrum::forms::failed(runtime.show(form3))) {
    std::fprintf(stderr, "qt_tick_probe: Form3 did not open\n");
    return 1;
  }
  // The loop is given this wrapper instead of the runtime's own events, so ticks are stamped on
  // their way to the real handler.
  TimedEvents events(runtime.events(), backend, ticks);
  backend.runEventLoop(events);

  std::vector<double> periods;
  for (std::size_t i = 1; i < events.times.size(); ++i) {
    periods.push_back(std::chrono::duration<double, std::milli>(events.times[i] - events.times[i - 1]).count());
  }
  // Fewer than two ticks leave no period, and the divisions and percentiles below need at least
  // one.
  if (periods.empty()) return 1;
  const double total = std::accumulate(periods.begin(), periods.end(), 0.0);
  const double mean = total / static_cast<double>(periods.size());
  double squares = 0;
  for (double period : periods) squares += (period - mean) * (period - mean);
  std::vector<double> sorted = periods;
  std::sort(sorted.begin(), sorted.end());
  // Both bounds count: 45.0 and 55.0 ms are within.
  const auto within = std::count_if(periods.begin(), periods.end(), [](double p) { return std::abs(p - 50.0) <= 5.0; });
  std::printf("ticks %zu  mean %.2f ms  sd %.2f ms  min %.2f  p5 %.2f  p50 %.2f  p95 %.2f  max %.2f  within 50+-5 ms: %.1f %%\n",
              periods.size(), mean, std::sqrt(squares / static_cast<double>(periods.size())), sorted.front(),
              percentile(sorted, 5), percentile(sorted, 50), percentile(sorted, 95), sorted.back(),
              100.0 * static_cast<double>(within) / static_cast<double>(periods.size()));
  // The periods add up to the time from first to last stamp, in milliseconds: 0.4 s of processor
  // time over a total of 20000 prints 2 %.
  std::printf("processor time of the cycle: %.3f %% of one core (%.3f s in %.1f s)\n",
              100.0 * (events.endCpu - events.startCpu) / (total / 1000.0), events.endCpu - events.startCpu,
              total / 1000.0);
  return 0;
}
