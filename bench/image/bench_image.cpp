// The image library's hot paths: colour distance per space over a full-HD
// picture, blending, the 32-bit fill, blur, resize and rotate.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>

#include "image/colormath_distance.h"
#include "image/image.h"
#include "image/image_utils.h"

namespace {

constexpr int W = 1920, H = 1080;

const TTavikImage& FullHD() {
  static const std::unique_ptr<TTavikImage> img = [] {
    auto i = std::make_unique<TTavikImage>(W, H);
    uint32_t s = 1;
    for (int64_t k = 0; k < int64_t(W) * H; ++k) {
      // A fixed seed gives the same picture on every run, and the unsigned product wraps at 32
      // bits by definition. The low 8 bits are left out because they repeat every 256 steps. The
      // first step gives 1015568748, so the first pixel is {89, 136, 60, 255}.
      s = s * 1664525 + 1013904223;
      i->Data()[k] = {uint8_t(s >> 8), uint8_t(s >> 16), uint8_t(s >> 24), 255};
    }
    return i;
  }();
  return *img;
}

void BM_ColorDistance(benchmark::State& state) {
  const EColorSpace space = EColorSpace(state.range(0));
  const TTavikImage& img = FullHD();
  const int64_t n = int64_t(W) * H;
  for (auto _ : state) {
    float acc = 0;
    // The sum only keeps the distances in use so the compiler can't drop the loop. Each pixel's
    // ToColor is part of the measured time.
    for (int64_t k = 0; k < n; ++k) acc += ColorDistance(0x336699, img.Data()[k].ToColor(), space, DefaultMultipliers);
    benchmark::DoNotOptimize(acc);
  }
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_ColorDistance)->DenseRange(0, 6)->Unit(benchmark::kMillisecond);

// Reference for the RGB space: the raw-pixel test the image class uses.
void BM_SimilarRGB_Reference(benchmark::State& state) {
  const TTavikImage& img = FullHD();
  const int64_t n = int64_t(W) * H;
  // Converted once, ahead of the timing, so the loop compares raw pixels with no conversion per
  // pixel.
  const TColorBGRA c = ColorToBGRA(0x336699);
  for (auto _ : state) {
    int64_t hits = 0;
    for (int64_t k = 0; k < n; ++k) hits += SimilarRGB(c, img.Data()[k], 30);
    benchmark::DoNotOptimize(hits);
  }
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_SimilarRGB_Reference)->Unit(benchmark::kMillisecond);

void BM_BlendPixel(benchmark::State& state) {
  // Blending writes in place, so it needs a copy: the full-HD picture is shared with the other
  // benchmarks. Iterations blend over the result of the one before.
  auto img = FullHD().Copy();
  const int64_t n = int64_t(W) * H;
  for (auto _ : state) {
    TColorBGRA* d = img->Data();
    for (int64_t k = 0; k < n; ++k) BlendPixel(d[k], {10, 20, 30, 128});
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_BlendPixel)->Unit(benchmark::kMillisecond);

void BM_FillDWord(benchmark::State& state) {
  std::vector<uint32_t> buf(size_t(state.range(0)));
  for (auto _ : state) {
    FillDWord(buf.data(), int64_t(buf.size()), 0x11223344);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * int64_t(buf.size()) * 4);
}
// A short run, one image row and a whole picture (2,073,600 values, 8,294,400 bytes). Keep the
// sizes equal to those of the fill_n reference, or the two can't be compared.
BENCHMARK(BM_FillDWord)->Arg(64)->Arg(W)->Arg(W * H);

void BM_FillN_Reference(benchmark::State& state) {
  std::vector<uint32_t> buf(size_t(state.range(0)));
  for (auto _ : state) {
    std::fill_n(buf.data(), buf.size(), 0x11223344u);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * int64_t(buf.size()) * 4);
}
BENCHMARK(BM_FillN_Reference)->Arg(64)->Arg(W)->Arg(W * H);

void BM_Blur(benchmark::State& state) {
  const EImageBlurAlgo algo = EImageBlurAlgo(state.range(0));
  for (auto _ : state) benchmark::DoNotOptimize(FullHD().Blur(algo, int32_t(state.range(1))));
}
BENCHMARK(BM_Blur)->Args({0, 5})->Args({0, 15})->Args({1, 3})->Unit(benchmark::kMillisecond);

void BM_Resize(benchmark::State& state) {
  const EImageResizeAlgo algo = EImageResizeAlgo(state.range(0));
  // The target is 967 x 543, just off the exact half of 960 x 540, so the scale is no whole number
  // and source positions don't fall into a simple two-pixel pattern.
  for (auto _ : state) benchmark::DoNotOptimize(FullHD().Resize(algo, W / 2 + 7, H / 2 + 3));
}
BENCHMARK(BM_Resize)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_Rotate(benchmark::State& state) {
  const EImageRotateAlgo algo = EImageRotateAlgo(state.range(0));
  for (auto _ : state) benchmark::DoNotOptimize(FullHD().Rotate(algo, 0.3f, true));
}
BENCHMARK(BM_Rotate)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The drawing primitives over a full-HD image, each call mostly inside it
// and some reaching past an edge (the clipping path). The reference draws
// the same number of single pixels, the cost below any primitive.
enum EDrawing { dLine, dCircle, dCircleFilled, dPolygonFilled, dCross, dLineAA, dPixels };

void BM_Draw(benchmark::State& state) {
  const EDrawing what = EDrawing(state.range(0));
  TTavikImage img(W, H);
  img.DrawColor = 0x3366CC;
  constexpr int32_t Shapes = 256;
  TPointArray pixels;
  // The index is 64-bit because the products outgrow 32 bits: the last one is 102399 * 104729,
  // over ten billion. The remainders keep each point inside the image.
  for (int64_t i = 0; i < Shapes * 400; ++i) pixels.push_back({int32_t(i * 7919 % W), int32_t(i * 104729 % H)});
  for (auto _ : state) {
    for (int32_t i = 0; i < Shapes; ++i) {
      // The remainder less 100 puts a.X in -100 to 2019 and a.Y in -100 to 1179, so a can lie up
      // to 100 pixels outside, while b stays inside. For i = 1, a is (513, 279) and b is (947,
      // 271).
      const TPoint a{(i * 613) % (W + 200) - 100, (i * 379) % (H + 200) - 100};
      const TPoint b{(i * 947) % W, (i * 271) % H};
      switch (what) {
        case dLine: img.DrawLine(a, b); break;
        case dCircle: img.DrawCircle(a, 20 + i % 200); break;
        case dCircleFilled: img.DrawCircleFilled(a, 10 + i % 60); break;
        // For i = 1 the corners are (513, 279), (947, 271), (513, 271) and (987, 279): two edges
        // cross, so the fill has to handle a bow tie.
        case dPolygonFilled: img.DrawPolygonFilled({a, b, {a.X, b.Y}, {b.X + 40, a.Y}}); break;
        case dCross: img.DrawCross(a, 20 + i % 200); break;
        case dLineAA: img.DrawLineAA(a, b, 2); break;
        // Shape i takes its own 400 points, so the 256 slices use up the list exactly. Copying the
        // slice is timed too.
        case dPixels: img.DrawTPA(TPointArray(pixels.begin() + i * 400, pixels.begin() + (i + 1) * 400)); break;
      }
    }
    benchmark::ClobberMemory();
  }
}
// The argument is the enumerator's value, so a primitive added between dLine and dPixels is run as
// well, but one after dPixels is not. A reported time covers all 256 shapes.
BENCHMARK(BM_Draw)->DenseRange(dLine, dPixels)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
