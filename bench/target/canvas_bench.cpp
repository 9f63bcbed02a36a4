// An overlay frame on a 1920 x 1080 external canvas: a filled box drawn
// straight into the owner's buffer, and the same box drawn double-buffered
// and copied at the end of the update. The reference is the bare image over
// the same buffer, without the canvas's lock and marking.
#include <benchmark/benchmark.h>

#include <vector>

#include "image/image.h"
#include "target/externalcanvas.h"

namespace {

constexpr int32_t WIDTH = 1920, HEIGHT = 1080;
const TBox BOX{600, 400, 799, 499};

void BM_ImageDrawBoxFilled(benchmark::State& state) {
  std::vector<TColorBGRA> buffer(WIDTH * HEIGHT);
  TTavikImage image;
  image.SetExternalData(buffer.data(), WIDTH, HEIGHT);
  image.DrawColor = 0x0000FF;
  for (auto _ : state) {
    image.DrawBoxFilled(BOX);
    benchmark::DoNotOptimize(buffer.data());
  }
}

void CanvasDrawBoxFilled(benchmark::State& state, bool doubleBuffered) {
  std::vector<TColorBGRA> buffer(WIDTH * HEIGHT);
  TTavikExternalCanvas canvas;
  canvas.SetDoubleBuffered(doubleBuffered);
  canvas.SetMemory(buffer.data(), WIDTH, HEIGHT);
  canvas.Image().DrawColor = 0x0000FF;
  for (auto _ : state) {
    canvas.BeginUpdate();
    canvas.DrawBoxFilled(BOX);
    canvas.EndUpdate();
    benchmark::DoNotOptimize(buffer.data());
  }
}

void BM_CanvasDrawBoxFilledDirect(benchmark::State& state) { CanvasDrawBoxFilled(state, false); }
void BM_CanvasDrawBoxFilledDoubleBuffered(benchmark::State& state) { CanvasDrawBoxFilled(state, true); }

}  // namespace

BENCHMARK(BM_ImageDrawBoxFilled);
BENCHMARK(BM_CanvasDrawBoxFilledDirect);
BENCHMARK(BM_CanvasDrawBoxFilledDoubleBuffered);
BENCHMARK_MAIN();
