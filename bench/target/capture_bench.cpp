// Capture of the whole root window through MIT-SHM and through XGetImage in
// the same run; needs an X display (the benchmark skips without one).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

#include "core/base.h"
#include "target/platform/nativeinterface.h"
#include "target/platform/xcapture.h"

namespace {

// Times full-screen grabs of the desktop window, one per iteration, with the caller choosing the
// capture method. Both benchmarks share this body, so their figures differ only by method. The
// bounds are read once, so the size must hold for the whole run.
void CaptureRoot(benchmark::State& state, ECaptureMethod method) {
  if (!std::getenv("DISPLAY")) {
    state.SkipWithError("no X display");
    return;
  }
  const TTavikXLib& x = TavikXLib();
  const TBox screen = NativeInterface().GetWindowBounds(x.DesktopWindow());
  const int32_t width = screen.X2 - screen.X1, height = screen.Y2 - screen.Y1;
  // Allocated once, outside the timed loop. The cast comes first so the product is computed in
  // size_t: 1920x1080 gives 8,294,400 bytes.
  std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * 4);
  for (auto _ : state) {
    if (!XCaptureBGRA(x, x.DesktopWindow(), 0, 0, width, height, pixels.data(), method)) {
      state.SkipWithError("capture failed");
      return;
    }
    // Keeps the compiler from treating the pixels as unused.
    benchmark::DoNotOptimize(pixels.data());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(pixels.size()));
  state.SetLabel(Format("%dx%d", width, height));
  state.counters["frames/s"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                                  benchmark::Counter::kIsRate);
}

void BM_CaptureRootShm(benchmark::State& state) { CaptureRoot(state, ECaptureMethod::SHM); }
void BM_CaptureRootGetImage(benchmark::State& state) { CaptureRoot(state, ECaptureMethod::GET_IMAGE); }

}  // namespace

// Wall time, because the X server does part of the work in its own process, which this process's
// CPU time would miss.
BENCHMARK(BM_CaptureRootShm)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CaptureRootGetImage)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
