/*
 * Times three paths through the forms runtime with no real platform behind it: parsing the stored
 * layouts, loading and unloading one window, and handling one timer tick. Where a runtime is
 * needed, it is built on a test backend before the timed loop, so its setup stays out of the
 * figures.
 */
#include <benchmark/benchmark.h>

#include "forms/layout_reader.h"
#include "forms/runtime.h"
#include "screens/screens.h"
#include "tests/support/test_backend.h"

namespace {

namespace forms = quastrum::forms;
using quastrum::testing::TestBackend;

void ReadAllFiveLayouts(benchmark::State& state) {
  for (auto _ : state) {
    for (const forms::WindowClass& windowClass : quastrum::screens::project()) {
      auto result = forms::readLayout(windowClass.layout);
      // Keeps the compiler from discarding a parse whose result nobody reads.
      benchmark::DoNotOptimize(result);
    }
  }
}
BENCHMARK(ReadAllFiveLayouts);

void LoadAndUnloadForm3(benchmark::State& state) {
  TestBackend backend;
  forms::Runtime runtime(backend, quastrum::screens::project());
  forms::Window& form3 = runtime.createOnFirstUse("Form3");
  forms::Global& global = runtime.createGlobalOnFirstUse();
  for (auto _ : state) {
    if (forms::failed(runtime.show(form3)) || forms::failed(global.unload(form3))) state.SkipWithError("failed");
  }
}
BENCHMARK(LoadAndUnloadForm3);

void OneTickOfTheCycle(benchmark::State& state) {
  TestBackend backend;
  forms::Runtime runtime(backend, quastrum::screens::project());
  backend.connect(runtime.events());
  if (forms::failed(runtime.show(runtime.createOnFirstUse("Form3")))) state.SkipWithError("Form3 did not load");
  for (auto _ : state) {
    backend.tick("Form3");
    // Empties the record list each round so that it doesn't grow with the iteration count.
    backend.clearRecords();
  }
}
BENCHMARK(OneTickOfTheCycle);

}  // namespace
